#pragma once

namespace dormelo {

// Makes this page's view-models creatable from QML (module "Dormelo").
void registerLoginQmlTypes();

} // namespace dormelo
