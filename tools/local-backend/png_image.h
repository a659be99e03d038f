// A generated advertisement image for the demo sponsor.
#pragma once

#include <vector>

namespace dormelo::backend {

// An RGB PNG with a colour gradient and a frame.
[[nodiscard]] std::vector<unsigned char> makeDemoPng(unsigned width, unsigned height);

} // namespace dormelo::backend
