#pragma once

#include <string>
#include <string_view>

namespace pictavo::paths {

inline constexpr char Separator = '/';

/// The part after the last "/" (the whole text when there is none).
std::string fileName(std::string_view path);
/// Everything up to and including the last "/"; empty when there is none.
std::string folderOf(std::string_view path);
/// The extension with its dot (".pptx"), taken from the file-name part; empty when none.
std::string extensionOf(std::string_view path);
/// The path with its extension replaced (or appended when there is none); ext carries its dot.
std::string changeExtension(std::string_view path, std::string_view ext);
/// The path with a trailing "/" added when missing; an empty path stays empty.
std::string withTrailingSeparator(std::string_view path);
/// The path without a trailing "/", except that "/" itself keeps it.
std::string withoutTrailingSeparator(std::string_view path);
bool isAbsolute(std::string_view path);
/// A relative path joined onto the current directory; an absolute one unchanged.
std::string absoluteFromCurrent(std::string_view path);
/// A leading "~/" (or a lone "~") replaced by the home folder.
std::string expandHome(std::string_view path);

}  // namespace pictavo::paths
