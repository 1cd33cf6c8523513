#pragma once

#include <string>
#include <vector>

namespace pictavo::shell {

/// Where the distribution describes itself, in the order they are looked at: the first one that
/// can be read is the only one used.
std::vector<std::string> DefaultOsReleaseFiles();

/// The distribution's name from the first readable os-release file: PRETTY_NAME, else NAME and
/// VERSION; empty when no file can be read or names neither.
std::string DistributionName(const std::vector<std::string>& osReleaseFiles);

/// The operating system in lines separated by LF: the distribution's name, then the kernel's name,
/// release and machine. Host and user names are left out: the text goes into a mail. Empty when
/// neither can be found.
std::string DescribeOperatingSystem(const std::vector<std::string>& osReleaseFiles = DefaultOsReleaseFiles());

}  // namespace pictavo::shell
