// The entry point: the tool with the settings of the build.
#include "app/application.h"
#include "core/build_settings_qt.h"

int main(int argc, char** argv) {
    return dormelo::runApplication(
        argc, argv, {.crashReportDsn = dormelo::build::text(dormelo::build::crashReportEndpoint)});
}
