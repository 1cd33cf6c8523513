#pragma once

// The export folder of a destination and the slide pictures this program put there. A conversion
// makes its pictures in a private work folder and moves only finished ones in, so that a killed
// run leaves nothing half done there. A small hidden record names the pictures put there, so that
// the next conversion of a deck that lost slides removes the pictures it no longer has, and never
// a file of the user's.

#include <string>
#include <vector>

namespace pictavo::engine {

/// The record in an export folder of the pictures this program put there, one file name a line.
inline constexpr const char* PictureRecordName = ".pictavo-pictures";

/// Slide1.bmp, Slide12.JPG, ...: the names this program gives the pictures it exports.
bool IsSlidePictureName(const std::string& name);

/// The slide pictures in folder, full paths in slide order (Slide2 before Slide10); none when
/// the folder cannot be read.
std::vector<std::string> SlidePicturesIn(const std::string& folder);

class ExportFolder {
public:
    /// The export folder of destination: the destination's path without its extension.
    explicit ExportFolder(const std::string& destination);

    const std::string& path() const { return folder_; }

    /// Creates the folder when it does not exist yet. Raises std::system_error.
    void create() const;

    /// Moves finished pictures into the folder under their own names, replacing pictures of those
    /// names: a rename on the same file system, else a copy that gets its name only when whole.
    /// The record names them before the first one moves. Raises at the first that fails, after
    /// removing those this call placed.
    void place(const std::vector<std::string>& pictures);

    /// After a successful conversion: removes the pictures that an earlier conversion recorded
    /// and this one did not place, and records this one's. Raises std::system_error when the
    /// record cannot be written.
    void retireEarlierPictures();

    /// Removes every picture placed so far: a failed conversion leaves none of its own.
    void removePlaced();

private:
    std::vector<std::string> readRecord() const;
    void writeRecord(const std::vector<std::string>& names) const;

    std::string folder_;
    /// File names, in the order placed.
    std::vector<std::string> placed_;
};

}  // namespace pictavo::engine
