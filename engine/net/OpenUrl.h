#pragma once

#include <string>

namespace eng {

// Hands an address to the system's opener: a browser for web pages, the store app for store
// links. Only http, https and the store link scheme pass, with something after "://"; an
// empty text, control characters or any other scheme (file:, javascript:, a leading '-') is
// refused with a log line. The address reaches the opener as its one and only argument,
// without a shell, so no part of it can run as a command. Does not wait for the opener.
// Returns false when refused or when the opener cannot be started.
bool openURL(const std::string& url);

// Program that opens addresses (default "xdg-open"); a name without '/' is looked up on PATH.
void setUrlOpener(const std::string& program);
std::string getUrlOpener();

// Scheme of the store's app links (default "market", which lets "market://details?id=..."
// through). Must be a plain scheme name, and not one that reaches local files or script
// (file, javascript, data); anything else is refused with a log line.
void setStoreLinkScheme(const std::string& scheme);
std::string getStoreLinkScheme();

}  // namespace eng
