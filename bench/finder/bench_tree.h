#pragma once

#include <string>

namespace pictavo::bench {

/// Writes 1,000 folders (10 groups of 100) of 100 empty files each below root: a quarter each
/// *.ppt, *.PPTX, *.txt and *.jpg. Returns root with a trailing "/".
std::string generateTree(const std::string& root);

}  // namespace pictavo::bench
