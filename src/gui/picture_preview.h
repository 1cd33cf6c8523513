#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <map>
#include <string>

namespace pictavo::gui {

/// The slide pictures of one export folder as small thumbnails. The folder is listed and each
/// picture is read and scaled on a worker thread, only when the view asks for it; a few of them
/// are kept decoded, never the full pictures.
class SlideThumbnails : public QAbstractListModel {
    Q_OBJECT
public:
    /// The largest thumbnail; a slide keeps its shape inside it.
    static constexpr QSize Box{112, 84};

    explicit SlideThumbnails(QObject* parent = nullptr);
    ~SlideThumbnails() override;

    /// Shows the pictures of folder as they are now; an empty folder name shows none.
    void showFolder(const QString& folder);
    const QString& folder() const { return folder_; }
    QString picture(int row) const { return row >= 0 && row < pictures_.size() ? pictures_[row] : QString(); }
    /// How many thumbnails stay decoded: those in view and a few more.
    void setKept(int count) { kept_ = std::max(count, 1); }
    int decodedCount() const { return static_cast<int>(thumbnails_.size()); }
    /// The thumbnail of a row once it was read; a null image before.
    QImage thumbnail(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    /// The folder's pictures are listed (rowCount is theirs).
    void listed();
    void thumbnailRead(int row);

private:
    void requestThumbnail(int row) const;
    void takeThumbnail(int generation, int row, const QImage& image);

    QString folder_;
    QStringList pictures_;
    int generation_ = 0;
    int kept_ = 12;
    mutable QThreadPool readers_;
    /// Decoded thumbnails by row, and when the view last asked for each, to let the oldest go.
    std::map<int, QImage> thumbnails_;
    mutable std::map<int, unsigned long long> asked_;
    mutable unsigned long long askCount_ = 0;
    mutable QSet<int> pending_;
    QImage placeholder_;
};

/// The strip of thumbnails under the manual list: the selected row's pictures, a double click
/// opens one with the desktop's viewer.
class PicturePreview : public QListView {
    Q_OBJECT
public:
    explicit PicturePreview(std::function<void(const std::string&)> open, QWidget* parent = nullptr);

    SlideThumbnails& thumbnails() { return *thumbnails_; }
    /// Shows the pictures of an export folder; empty: none.
    void showFolder(const std::string& folder);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SlideThumbnails* thumbnails_;
    std::function<void(const std::string&)> open_;
};

}  // namespace pictavo::gui
