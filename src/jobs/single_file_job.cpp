/*
 * Runs one conversion through the engine and then settles its outcome: the source is deleted when
 * the options ask for it, and one success or error line is logged. ConvertOneFile turns an
 * exception from the converter into a failure carrying its message, then hands over to
 * FinishOneFile, which a caller that converted by other means can call directly. PrepareConversion
 * sets the engine's image and restart settings and makes sure the host runs before any file is
 * converted; it clears the watch panel only once the host is up.
 */
#include "jobs/single_file_job.h"

#include "common/translate.h"
#include "common/file_in_use.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace pictavo::jobs {

bool ConvertOneFile(JobEnvironment& env, const std::string& source, const std::string& destination,
                    const std::string& formatCode, const std::string& options) {
    std::string errorText;
    bool success = false;
    try {
        // The converter fills errorText on failure; an exception leaves that to the catch below.
        success = env.converter.ConvertDocument(source, destination, formatCode, options, errorText);
    } catch (const std::exception& e) {
        errorText = e.what();
        success = false;
    }
    return FinishOneFile(env, source, destination, success, std::move(errorText));
}

bool FinishOneFile(JobEnvironment& env, const std::string& source, const std::string& destination, bool success,
                   std::string errorText) {
    // Only a successful conversion deletes its source; a failed one keeps it.
    if (success && env.options.flags.deleteSourceAfterConversion) {
        // Deleted anyway once the wait ends, as when the other program holds on past the limit.
        WaitWhileFileInUse(env.fileInUse, source, env.pump);
        // moveToTrash is optional; when it is absent or reports false, the file is unlinked
        // instead.
        const bool trashed = env.moveToTrash && env.moveToTrash(source);
        // A failed delete turns the whole result into a failure, and its reason is appended after
        // any earlier error text with ';' between.
        if (!trashed && unlink(source.c_str()) != 0) {
            std::string reason = std::strerror(errno);
            if (!errorText.empty()) errorText += ";";
            errorText += common::fillText(common::Tr("Can not delete %s, error reason is %s"), {source, reason});
            success = false;
        }
    }

    if (success) {
        // Only files whose conversion and deletion both succeeded are recorded.
        env.pictures.add(source, destination);
        // The original program's wording, kept: catalogs and readers of the log match this very text.
        env.log.LogLine(env.log.timeStamped(common::fillText(common::Tr("successfully convert %s to %s"), {source, destination}), 8));
    } else {
        env.log.LogError(common::fillText(common::Tr("Error, Can not convert %s! Error Reason is %s"), {source, errorText}));
    }
    return success;
}

engine::ImageSettings imageSettingsFor(const ImageOptions& image) {
    engine::ImageSettings settings;
    // A percent size goes to the engine as a negative number, e.g. a width of 50 percent becomes
    // -50 while a pixel width of 800 stays 800; the percent flags are set as well.
    settings.width = image.widthPercent ? -image.width : image.width;
    settings.height = image.heightPercent ? -image.height : image.height;
    settings.quality = image.compressionQuality;
    settings.widthInPercent = image.widthPercent;
    settings.heightInPercent = image.heightPercent;
    settings.keepAspect = image.keepAspectRatio;
    return settings;
}

bool PrepareConversion(JobEnvironment& env) {
    env.converter.SetImageSettings(imageSettingsFor(env.options.image));
    env.converter.SetRestartAfterDocuments(env.options.restartOfficeAfterDocuments);
    env.pump.processPendingMessages();
    std::string errorText;
    if (!env.converter.EnsureHost(errorText)) {
        env.log.LogError(errorText);
        return false;
    }
    env.status.watchPanel.clear();
    env.status.notify();
    return true;
}

}  // namespace pictavo::jobs
