#pragma once

#include <string>

namespace pictavo::jobs {

/// The options the jobs turn into a ConvertOptions block; defaults are the main window's at start.
struct JobOptions {
    std::string openPassword;
    std::string workbookProtectPassword;
    std::string worksheetProtectPassword;
    bool runPluginMacro = false;
    bool pluginSave = false;
    /// Item index 0-6 of the delimiter list; -1 when no entry is selected.
    int textDelimiter = -1;
    bool appointedSheet = false;
    int sheetNumber = 1;
    bool pagesFromTo = false;
    int pageFrom = 0;
    int pageTo = 0;
};

inline constexpr int TextDelimiterCount = 7;

/// The image panel: sizes are pixels or percent as the unit flags say; quality 1-100.
struct ImageOptions {
    int width = 100;
    int height = 100;
    bool widthPercent = true;
    bool heightPercent = true;
    bool keepAspectRatio = true;
    int compressionQuality = 100;
};

/// The largest picture the office is asked for: in pixels, and in percent of the slide's size.
inline constexpr int MaxImageSizePixels = 10000;
inline constexpr int MaxImageSizePercent = 1000;
inline constexpr int MaxImageSize(bool percent) { return percent ? MaxImageSizePercent : MaxImageSizePixels; }

/// The checked menu items that are options.
struct MenuFlags {
    bool autoRunAtStartup = false;
    bool autoStartWatchWhenRun = true;
    bool minimizedTrayIcon = false;
    bool autoCheckUpdateInformation = false;
    bool deleteSourceAfterConversion = false;
    bool createLogFile = true;
    /// "Convert files already in the folder when a watch starts": off unless set.ini turns it on.
    bool convertExistingFilesOnWatchStart = false;
};

/// The live state of every option; the desktop shell binds its controls to it, the jobs read it.
struct OptionState {
    /// Index of the selected destination format in the FormatTable.
    int formatIndex = 0;
    JobOptions job;
    ImageOptions image;
    MenuFlags flags;
    /// How many documents convert at once, each in an office of its own; 0: as many as the
    /// machine has cores (ParallelConversions).
    int parallelConversions = 0;
    /// The checked interface language; empty when none is checked.
    std::string language;
    /// Each office this program starts is quit and started afresh after this many documents; 0 never.
    int restartOfficeAfterDocuments = 200;
};

}  // namespace pictavo::jobs
