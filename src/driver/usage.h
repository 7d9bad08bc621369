#pragma once

#include <string>

// What `microcosm --help` prints after the options: the files a run writes,
// the exit statuses, the documents and the examples. A program built in its
// source tree names the documents by their place in that tree; an installed
// program names the copies installed with it, so that it never sends a user
// back to the sources. `installedDocs` is the directory holding the installed
// copies (docs/, examples/), or empty for a program that is not installed.
std::string usageFooter(const std::string& installedDocs);

// The documentation directory installed with this very executable, found from
// the executable's own location; empty when there is none (a build tree).
std::string installedDocumentation();
