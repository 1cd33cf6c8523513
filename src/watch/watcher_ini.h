#pragma once

#include "watch/watch_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace pictavo::watch {

inline constexpr std::string_view WatcherIniName = "watcher.ini";

/// The lines of watcher.ini for the list: "record count2=" and the row count, then six lines per row.
std::vector<std::string> WatchListLines(const WatchList& list);

/// Replaces the file atomically with the list. A write that fails leaves the file as it was and is
/// not reported.
void SaveWatchList(const std::string& path, const WatchList& list);

/// Appends one idle row per stored watch. A missing or damaged file adds what could be read, silently.
void LoadWatchList(const std::string& path, WatchList& list);
/// The same from lines already read.
void LoadWatchListLines(std::vector<std::string> lines, WatchList& list);

}  // namespace pictavo::watch
