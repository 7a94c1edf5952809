/*
 * Turns picture numbers and names into resource paths and keeps what is decoded from them. One
 * process-wide Catalogue maps each path to a future: whoever enters a path first has it fulfilled,
 * on the calling thread in Read or on a background thread in ReadAhead, and later readers wait on
 * that same future. One mutex guards the map, and decoding runs outside it. The Load functions
 * pass the decoded picture on together with the path of its double-size twin.
 */
#include "assets/Pictures.h"

#include "assets/TImage.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace Pictures {

QString BitmapPath(int number) {
    return QStringLiteral(":/pictures/%1.bmp").arg(number);
}

QString JpegPath(int number) {
    return QStringLiteral(":/pictures/%1.jpg").arg(number);
}

QString LayoutPicturePath(const QString& name) {
    return QStringLiteral(":/pictures/%1.bmp").arg(name);
}

QString SharpPath(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral("@2x.png");
}

namespace {
QImage Decode(const QString& path, const char* format) {
    QFile stream(path);
    if (!stream.open(QIODevice::ReadOnly))
        throw std::runtime_error("picture missing from the catalogue: " + path.toStdString());
    QImageReader reader(&stream, format);
    // Pixels stay as stored, whatever orientation the file's metadata names.
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw std::runtime_error("picture unreadable: " + path.toStdString() + ": " +
                                 reader.errorString().toStdString());
    return picture;
}
} // namespace

namespace {
// The catalogue is small and fixed: every picture stays decoded once read.
// A picture asked for ahead is there from the moment it was asked for, to be
// waited for while a thread of its own decodes it.
class Catalogue {
public:
    static Catalogue& Instance() {
        static Catalogue catalogue;
        return catalogue;
    }

    // Destroying a thread that is still joinable would terminate the program.
    ~Catalogue() {
        if (ahead_.joinable())
            ahead_.join();
    }

    QImage Read(const QString& path, const char* format) {
        std::promise<QImage> decoding;
        std::shared_future<QImage> picture;
        bool decodeHere = false;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            const auto known = pictures_.constFind(path);
            decodeHere = known == pictures_.constEnd();
            // The future goes into the map before any decoding, so a second thread asking for the
            // same path finds it and waits instead of decoding again.
            picture = decodeHere ? *pictures_.insert(path, decoding.get_future().share()) : *known;
        }
        // The lock is released by now, so a slow picture does not hold up readers of others.
        if (decodeHere)
            Fulfil(decoding, path, format);
        try {
            return picture.get();
        } catch (...) {
            // Not kept: a picture that could not be read is tried again.
            const std::lock_guard<std::mutex> guard(lock_);
            pictures_.remove(path);
            throw;
        }
    }

    void ReadAhead(const std::vector<std::pair<QString, const char*>>& wanted) {
        std::vector<std::tuple<std::promise<QImage>, QString, const char*>> work;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            // A finished thread stays joinable until joined, so a later call returns here too; its
            // pictures are decoded when first read.
            if (ahead_.joinable())
                return; // once, at start-up
            for (const auto& [path, format] : wanted)
                if (!pictures_.contains(path)) {
                    std::promise<QImage> decoding;
                    pictures_.insert(path, decoding.get_future().share());
                    work.emplace_back(std::move(decoding), path, format);
                }
            // Mutable, because fulfilling the promises changes the captured list.
            ahead_ = std::thread([work = std::move(work)]() mutable {
                for (auto& [decoding, path, format] : work)
                    Fulfil(decoding, path, format);
            });
        }
    }

private:
    static void Fulfil(std::promise<QImage>& decoding, const QString& path, const char* format) {
        try {
            decoding.set_value(Decode(path, format));
        } catch (...) {
            // Handed to whoever calls get(); leaving the background thread, the exception would
            // end the program.
            decoding.set_exception(std::current_exception());
        }
    }

    std::mutex lock_;
    // Keyed by path alone: the format matters only to the call that decodes.
    QHash<QString, std::shared_future<QImage>> pictures_;
    std::thread ahead_;
};
} // namespace

QImage ReadPicture(const QString& path, const char* format) {
    return Catalogue::Instance().Read(path, format);
}

void ReadAhead(const std::vector<std::pair<QString, const char*>>& pictures) {
    Catalogue::Instance().ReadAhead(pictures);
}

} // namespace Pictures

namespace {
// Into a control or a picture drawn by its parent alike.
template <class Shown> void LoadPicture(const QString& path, const char* format, Shown& shown) {
    // The sharp picture goes along as a path only and is not read here.
    shown.SetPicture(Pictures::ReadPicture(path, format), Pictures::SharpPath(path));
}
} // namespace

void LoadBitmapResource(int number, TImage& control) {
    LoadPicture(Pictures::BitmapPath(number), "bmp", control);
}

void LoadBitmapResource(int number, ShownPicture& picture) {
    LoadPicture(Pictures::BitmapPath(number), "bmp", picture);
}

void LoadJpegResource(int number, TImage& control) {
    LoadPicture(Pictures::JpegPath(number), "jpeg", control);
}

void LoadLayoutPicture(const QString& name, TImage& control) {
    LoadPicture(Pictures::LayoutPicturePath(name), "bmp", control);
}
