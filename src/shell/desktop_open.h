#pragma once

#include <string>

namespace pictavo::shell {

/// Has the desktop open an address (xdg-open); false when there is no desktop session or the
/// opener is missing or fails. The address is one argument of its own, never shell text.
bool openWithDesktop(const std::string& address);

/// The address of the help file's FAQ section: help.htm of the folder (the resource folder by
/// default) with "#Faq".
std::string helpFaqAddress(const std::string& folder);
std::string helpFaqAddress();

/// Opens the help's FAQ section, or prints where it is on standard error when nothing can open it.
void openHelpFaq();

}  // namespace pictavo::shell
