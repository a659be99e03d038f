#include "pages/decrypt_workflow/qml_types.h"

#include <QQmlEngine>

namespace dormelo {

void registerWorkflowQmlTypes() {}

} // namespace dormelo
