#pragma once

#include <string>

namespace pictavo::shell {

/// Has the desktop open an address (xdg-open); false when there is no desktop session or the
/// opener is missing or fails. The address is one argument of its own, never shell text.
bool openWithDesktop(const std::string& address);

/// "file://" and the help file's path in the resource folder, with "#Faq".
std::string helpFaqAddress();

/// Opens the help's FAQ section, or prints where it is on standard error when nothing can open it.
void openHelpFaq();

}  // namespace pictavo::shell
