/*
 * Lists one export folder's slide pictures and decodes small thumbnails of them on one worker
 * thread, for a one-row strip. showFolder() resets the model and lists in the background; data()
 * stamps each asked row and returns a cached thumbnail or queues a read; takeThumbnail() stores
 * results and drops the least recently asked beyond kept_. A generation counter makes results for
 * an older folder be ignored.
 */
#include "gui/picture_preview.h"

#include "engine/export_folder.h"
#include "gui/qt_translate.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace pictavo::gui {

namespace {

constexpr int Spacing = 8;

// Returns a null image when the file cannot be decoded; takeThumbnail turns that into the
// placeholder.
QImage readThumbnail(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Readers that know the size decode straight to the small one; the others are scaled after.
    // A picture smaller than the box stays as it is.
    const QSize box = SlideThumbnails::Box;
    // Example: a 1920x1080 picture is decoded at 112x63 inside the 112x84 box; expandedTo keeps a
    // very thin picture at least 1 pixel each way.
    if (size.isValid() && (size.width() > box.width() || size.height() > box.height()))
        reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1}));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.width() > SlideThumbnails::Box.width() || image.height() > SlideThumbnails::Box.height())
        image = image.scaled(SlideThumbnails::Box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A fixed format the painter can draw the frame on, whatever format the file decoded to.
    image = image.convertToFormat(QImage::Format_RGB32);
    // A thin frame, so that white slides stand out from the white strip.
    QPainter frame(&image);
    frame.setPen(QColor(150, 150, 150));
    frame.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

}  // namespace

SlideThumbnails::SlideThumbnails(QObject* parent) : QAbstractListModel(parent) {
    // One thread, so the listing and the thumbnail reads run one at a time.
    readers_.setMaxThreadCount(1);
    placeholder_ = QImage(Box, QImage::Format_RGB32);
    placeholder_.fill(QColor(224, 224, 224));
}

// clear() drops queued reads and waitForDone() waits for the running one, so no task still runs
// once the model is gone.
SlideThumbnails::~SlideThumbnails() {
    readers_.clear();
    readers_.waitForDone();
}

void SlideThumbnails::showFolder(const QString& folder) {
    // The same folder is read again: a conversion may just have filled it.
    beginResetModel();
    // Bumping the generation makes every listing and read still in flight discard its result.
    ++generation_;
    folder_ = folder;
    pictures_.clear();
    thumbnails_.clear();
    asked_.clear();
    pending_.clear();
    readers_.clear();
    endResetModel();
    if (folder.isEmpty()) {
        emit listed();
        return;
    }
    const int generation = generation_;
    // A folder on a slow or vanished share must not hold the window up.
    readers_.start([this, generation, folder] {
        QStringList found;
        for (const auto& path : engine::SlidePicturesIn(folder.toStdString())) found << QString::fromStdString(path);
        QMetaObject::invokeMethod(this, [this, generation, found] {
            if (generation != generation_) return;
            beginResetModel();
            pictures_ = found;
            endResetModel();
            emit listed();
        }, Qt::QueuedConnection);
    });
}

QImage SlideThumbnails::thumbnail(int row) const {
    auto found = thumbnails_.find(row);
    return found == thumbnails_.end() ? QImage() : found->second;
}

int SlideThumbnails::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : pictures_.size(); }

QVariant SlideThumbnails::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= pictures_.size()) return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: return QFileInfo(pictures_[row]).completeBaseName();
    case Qt::ToolTipRole: return pictures_[row];
    case Qt::DecorationRole: {
        // Each ask gets a larger stamp; takeThumbnail evicts the row with the smallest.
        asked_[row] = ++askCount_;
        auto found = thumbnails_.find(row);
        if (found != thumbnails_.end()) return found->second;
        // The view gets the grey placeholder until the read ends; the later dataChanged makes it
        // ask again.
        requestThumbnail(row);
        return placeholder_;
    }
    default: return {};
    }
}

void SlideThumbnails::requestThumbnail(int row) const {
    // pending_ keeps repeated repaints from queueing a second read of the same row.
    if (pending_.contains(row)) return;
    pending_.insert(row);
    const int generation = generation_;
    const QString path = pictures_[row];
    auto* self = const_cast<SlideThumbnails*>(this);
    readers_.start([self, generation, row, path] {
        QImage image = readThumbnail(path);
        QMetaObject::invokeMethod(self, [self, generation, row, image] { self->takeThumbnail(generation, row, image); },
                                  Qt::QueuedConnection);
    });
}

void SlideThumbnails::takeThumbnail(int generation, int row, const QImage& image) {
    // A result for a folder shown before; showFolder already emptied pending_.
    if (generation != generation_) return;
    pending_.remove(row);
    // An unreadable picture keeps the grey square rather than being asked for again and again.
    thumbnails_[row] = image.isNull() ? placeholder_ : image;
    // Example: with kept_ 12 and a 13th thumbnail stored, the least recently asked row goes; the
    // row just read is never dropped, so the loop stops when it is the oldest.
    while (static_cast<int>(thumbnails_.size()) > kept_) {
        auto oldest = std::min_element(thumbnails_.begin(), thumbnails_.end(), [&](const auto& a, const auto& b) {
            return asked_[a.first] < asked_[b.first];
        });
        if (oldest->first == row) break;
        thumbnails_.erase(oldest);
    }
    emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    emit thumbnailRead(row);
}

PicturePreview::PicturePreview(std::function<void(const std::string&)> open, QWidget* parent)
    : QListView(parent), thumbnails_(new SlideThumbnails(this)), open_(std::move(open)) {
    setObjectName("ListViewPictures");
    setModel(thumbnails_);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(SlideThumbnails::Box);
    setSpacing(Spacing / 2);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Fixed height: one thumbnail, its caption line, spacing above and below, the horizontal
    // scroll bar and the frame.
    const int height = SlideThumbnails::Box.height() + fontMetrics().height() + Spacing * 2 +
                       horizontalScrollBar()->sizeHint().height() + frameWidth() * 2;
    setMinimumHeight(height);
    setMaximumHeight(height);
    connect(this, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        // picture() gives an empty path for an invalid index, so a double click beside the items
        // opens nothing.
        const QString path = thumbnails_->picture(index.row());
        if (!path.isEmpty() && open_) open_(path.toStdString());
    });
}

void PicturePreview::showFolder(const std::string& folder) { thumbnails_->showFolder(QString::fromStdString(folder)); }

void PicturePreview::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (thumbnails_->rowCount() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, QTr("The pictures of the selected row show here once converted"));
}

void PicturePreview::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Those in view and two more either way: enough that scrolling a little does not read again.
    const int step = SlideThumbnails::Box.width() + Spacing;
    // Example: a 600-pixel viewport with 120-pixel steps shows 5 thumbnails and keeps 10 decoded.
    thumbnails_->setKept(viewport()->width() / step + 5);
}

}  // namespace pictavo::gui
