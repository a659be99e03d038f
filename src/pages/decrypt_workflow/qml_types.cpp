/*
 * Makes the workflow's view models and the advertisement item creatable in QML under Dormelo 1.0;
 * it has to run before QML that imports them loads.
 */
#include "pages/decrypt_workflow/qml_types.h"

#include "pages/decrypt_workflow/ad_image_item.h"
#include "pages/decrypt_workflow/state/ad_view_model.h"
#include "pages/decrypt_workflow/state/workflow_view_model.h"

#include <QQmlEngine>

namespace dormelo {

void registerWorkflowQmlTypes() {
    qmlRegisterType<WorkflowViewModel>("Dormelo", 1, 0, "WorkflowViewModel");
    qmlRegisterType<AdViewModel>("Dormelo", 1, 0, "AdViewModel");
    qmlRegisterType<AdImageItem>("Dormelo", 1, 0, "AdImageItem");
}

} // namespace dormelo
