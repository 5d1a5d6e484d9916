// Conversions between the core's UTF-8 text and the wide text of the window system.
#pragma once

#include <string>
#include <string_view>

namespace fwu::ui {

// UTF-8 to UTF-16. Text that is not valid UTF-8 is read in the system code page instead.
std::wstring Widen(std::string_view text);

}  // namespace fwu::ui
