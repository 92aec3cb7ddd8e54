/*
 * Loads avatars through the shared NetworkImageLoader, mostly from a loopback server, and checks
 * the state, picture and request count that result. The helpers at the top build image bytes, some
 * with headers that declare far more pixels than they carry; tests put these behind routes or
 * straight into the disk cache. A typical test registers a route, creates an avatar, waits until
 * it has settled and then compares. Because the loader and its caches outlive a single test, the
 * fixture empties them and waits for pending loads. Address rules, redirect rules and memory
 * limits are checked on the loader directly.
 */
#include "presentation/widgets/custom/custom_profile_image.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/custom/pressable_surface.h"

#include "../motion/motion_test_fixture.h"
#include "loopback_http_server.h"
#include "wait.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

using namespace kestrevan;
using namespace kestrevan::test;
using namespace std::chrono_literals;

namespace {

// Encodes a picture of one colour in memory. The buffer writes straight into `bytes`, and has to
// be open before the image is saved to it.
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 that PNG puts after each chunk, computed bit by bit from the low end. An IEND chunk
// without data, for example, gives AE 42 60 82.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as 0x89 would otherwise be
        // sign-extended and flip the upper 24 bits as well.
        crc ^= static_cast<quint8>(c);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its numbers with the most significant byte first: 30000 (0x7530) becomes 00 00 75 30.
void appendBigEndian(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

// A black 1-bit greyscale PNG built byte by byte, so that its header can declare far more rows
// than it carries: only the first `rows` rows (all of them when negative) are in its data.
QByteArray blackPng(QSize size, int rows = -1)
{
    // Builds one PNG chunk: length, type, data, checksum. The length counts the data alone, while
    // the checksum covers the type and the data, which is why `typed` is kept apart.
    const auto chunk = [](const char *type, const QByteArray &data) {
        const QByteArray typed = QByteArray(type) + data;
        QByteArray out;
        appendBigEndian(out, static_cast<quint32>(data.size()));
        out += typed;
        appendBigEndian(out, crc32(typed));
        return out;
    };
    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(size.width()));
    appendBigEndian(header, static_cast<quint32>(size.height()));
    // The explicit length is needed because the bytes contain zeros, at which a plain C string
    // would end.
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // depth 1, greyscale, deflate, no filter, no interlace
    // The pixel bits are rounded up to whole bytes: 30000 pixels take 3750 bytes, so a row is 3751
    // bytes long.
    const qsizetype rowBytes = 1 + (size.width() + 7) / 8; // filter byte, then the pixels
    // Zeros serve both purposes here: filter type 0 leaves a row as it is, and a 0 bit is black.
    // Sixteen rows of 30000 pixels come to 60016 bytes before compression.
    const QByteArray raw((rows < 0 ? size.height() : rows) * rowBytes, '\0');
    const QByteArray zlibStream = qCompress(raw).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlibStream) +
           chunk("IEND", {});
}

// A small JPEG whose frame header is rewritten to declare `size`: a few hundred bytes that a
// decoder would spend seconds on, filling in the missing data.
QByteArray jpegDeclaring(QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    small.save(&buffer, "JPEG");
    // Walk the marker segments to the baseline frame header: FF C0, length, precision, height, width.
    for (qsizetype at = 2; at + 9 <= bytes.size();) {
        if (static_cast<quint8>(bytes[at]) != 0xFF)
            break;
        const auto marker = static_cast<quint8>(bytes[at + 1]);
        if (marker == 0xC0) {
            // Height comes before width, both as 16-bit big-endian numbers, so neither side may
            // exceed 65535. 30000 is written as 75 30.
            bytes[at + 5] = static_cast<char>(size.height() >> 8);
            bytes[at + 6] = static_cast<char>(size.height() & 0xFF);
            bytes[at + 7] = static_cast<char>(size.width() >> 8);
            bytes[at + 8] = static_cast<char>(size.width() & 0xFF);
            return bytes;
        }
        // The length field counts itself but not the two marker bytes, hence the extra 2. A
        // segment at 2 with length 16 puts the next marker at 20.
        at += 2 + ((static_cast<quint8>(bytes[at + 2]) << 8) | static_cast<quint8>(bytes[at + 3]));
    }
    // Reports the failure without stopping the test; the caller goes on with an empty array.
    ADD_FAILURE() << "no baseline frame header";
    return {};
}

HttpResponse png(const QByteArray &body)
{
    HttpResponse r = HttpResponse::text(200, body);
    // Assigning the list replaces whatever headers the text response came with.
    r.headers = {{"Content-Type", "image/png"}};
    return r;
}

class ProfileImageTest : public MotionTest {
protected:
    ProfileImageTest()
    {
        // The loader is a singleton, so pictures from an earlier test could otherwise answer a
        // load and upset the request counts.
        NetworkImageLoader::instance().clearMemoryCache();
        QDir(NetworkImageLoader::instance().diskCacheDirectory()).removeRecursively();
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(server.listen());
    }
    ~ProfileImageTest() override
    {
        // The members are still alive while this body runs, so loads can finish against a server
        // that is still there. Nothing then drifts into the next test.
        waitUntil([] { return NetworkImageLoader::instance().pendingCount() == 0; });
        NetworkImageLoader::instance().clearMemoryCache();
    }

    // The window owns the avatar, so tests do not delete it. `flat` picks the variant without a
    // shadow surface.
    CustomProfileImage *avatar(const QString &url, bool flat = false)
    {
        auto *image = new CustomProfileImage(url, 56, 56, flat, &window);
        window.resize(200, 200);
        window.show();
        return image;
    }

    // True for success and failure alike, so a wait ends either way and the test then checks which
    // state it got.
    static bool settled(const CustomProfileImage *image)
    {
        return image->state() != CustomProfileImage::State::Loading;
    }

    // Declared before the window so that it is destroyed after it: the avatars go first, then the
    // server they load from.
    LoopbackHttpServer server;
    QWidget window;
};

} // namespace

TEST_F(ProfileImageTest, OnlyHttpsOrLoopbackHttpAddressesAreFetched)
{
    struct Row {
        const char *url;
        bool allowed;
    };
    const Row rows[] = {
        {"https://avatars.example.com/a.jpg", true},
        {"HTTPS://avatars.example.com/a.jpg", true},
        {"http://avatars.example.com/a.jpg", false},
        {"http://127.0.0.1:8080/a.png", true},
        {"http://127.9.9.9/a.png", true},
        {"http://localhost/a.png", true},
        {"http://[::1]:80/a.png", true},
        {"http://10.0.0.1/a.png", false},
        {"ftp://127.0.0.1/a.png", false},
        {"file:///etc/passwd", false},
        {"https:///no-host", false},
        {"", false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(NetworkImageLoader::isAllowedUrl(QUrl(QString::fromLatin1(r.url))), r.allowed) << r.url;
}

TEST_F(ProfileImageTest, ALoopbackImageIsFetchedDecodedAtFourHundredAndShown)
{
    server.route("GET", "/avatar.png", png(pngOf({64, 32}, Qt::red)));
    CustomProfileImage *image = avatar(server.url(QStringLiteral("/avatar.png")).toString());
    EXPECT_EQ(image->state(), CustomProfileImage::State::Loading);
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    ASSERT_EQ(image->state(), CustomProfileImage::State::Loaded);
    // The 64 × 32 source is neither square nor this large, so the size shows that the decoder
    // scaled it to the requested square.
    EXPECT_EQ(image->image().size(), QSize(400, 400));
    // It fills the box: the centre pixel is the picture's red.
    const QImage shown = image->grab().toImage();
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(shown.pixelColor(28, 28).rgb() & 0xFFFFFF, QRgb(0xFF0000));
    EXPECT_TRUE(QFile::exists(
        NetworkImageLoader::instance().diskCacheFile(server.url(QStringLiteral("/avatar.png")))));

    // The same picture again: from memory, without a request.
    CustomProfileImage *second = avatar(server.url(QStringLiteral("/avatar.png")).toString(), true);
    // No wait here: a picture held in memory must be there as soon as the avatar is constructed.
    // The disk cache below does need a wait.
    EXPECT_EQ(second->state(), CustomProfileImage::State::Loaded);
    EXPECT_EQ(server.requestCount("/avatar.png"), 1);

    // With the memory cleared: from the disk cache, still without a request.
    NetworkImageLoader::instance().clearMemoryCache();
    CustomProfileImage *third = avatar(server.url(QStringLiteral("/avatar.png")).toString());
    ASSERT_TRUE(waitUntil([&] { return settled(third); }));
    EXPECT_EQ(third->state(), CustomProfileImage::State::Loaded);
    EXPECT_EQ(server.requestCount("/avatar.png"), 1);
}

TEST_F(ProfileImageTest, LoadsOfOnePictureShareOneRequest)
{
    server.route("GET", "/shared.png", png(pngOf({8, 8}, Qt::blue)));
    const QString url = server.url(QStringLiteral("/shared.png")).toString();
    // Both avatars are created before the test waits for anything, so the second asks while the
    // first load is still under way.
    CustomProfileImage *a = avatar(url);
    CustomProfileImage *b = avatar(url);
    ASSERT_TRUE(waitUntil([&] { return settled(a) && settled(b); }));
    EXPECT_EQ(a->state(), CustomProfileImage::State::Loaded);
    EXPECT_EQ(b->state(), CustomProfileImage::State::Loaded);
    EXPECT_EQ(server.requestCount("/shared.png"), 1);
}

TEST_F(ProfileImageTest, AnythingThatIsNotAPictureShowsThePlaceholder)
{
    server.route("GET", "/missing.png", HttpResponse::text(404, "not here"));
    server.route("GET", "/text.png", HttpResponse::text(200, "definitely not a png"));
    server.route("GET", "/away.png", [](const HttpRequest &) {
        HttpResponse r = HttpResponse::text(302, "");
        r.headers = {{"Location", "http://example.com/a.png"}}; // plain http off loopback
        return r;
    });
    server.route("GET", "/huge.png", [](const HttpRequest &) {
        HttpResponse r = png(pngOf({8, 8}, Qt::red));
        // One byte over the limit is announced, but the body stalls after 16 bytes. As the clock
        // is not advanced, the load can end only by being refused on the announced length, not by
        // a full download or a time-out.
        r.declaredLength = NetworkImageLoader::kMaxDownloadBytes + 1; // refused on the announcement
        r.stallAfterBytes = 16;
        return r;
    });
    struct Row {
        QString url;
        int requests; // expected hits on the server
    };
    const Row rows[] = {
        {server.url(QStringLiteral("/missing.png")).toString(), 1},
        {server.url(QStringLiteral("/text.png")).toString(), 1},
        {server.url(QStringLiteral("/away.png")).toString(), 1},
        {server.url(QStringLiteral("/huge.png")).toString(), 1},
        {QString(), 0},
        {QStringLiteral("http://avatars.example.com/a.jpg"), 0},
    };
    for (const Row &r : rows) {
        // Without this the count would include the requests of earlier rows.
        server.clearLog();
        CustomProfileImage *image = avatar(r.url);
        ASSERT_TRUE(waitUntil([&] { return settled(image); })) << qPrintable(r.url);
        EXPECT_EQ(image->state(), CustomProfileImage::State::Failed) << qPrintable(r.url);
        EXPECT_TRUE(image->image().isNull());
        EXPECT_EQ(server.requests().size(), r.requests) << qPrintable(r.url);
        const QImage shown = image->grab().toImage();
        // The point is near the left edge at mid-height. A centred icon for a 56 px box is 33.6 px
        // wide and would start at x = 11.2, so the plain fill shows here.
        EXPECT_EQ(shown.pixelColor(6, 28).rgb(), QColor::fromRgba(image->style().placeholderFill).rgb())
            << qPrintable(r.url);
    }
}

TEST_F(ProfileImageTest, RedirectsAreFollowedWhileEveryHopPassesTheAddressRule)
{
    LoopbackHttpServer other; // another origin, still loopback http
    ASSERT_TRUE(other.listen());
    other.route("GET", "/there.png", png(pngOf({8, 8}, Qt::green)));
    const auto redirectTo = [](const QUrl &to) {
        HttpResponse r = HttpResponse::text(302, "");
        r.headers = {{"Location", to.toEncoded()}};
        return r;
    };
    server.route("GET", "/moved.png", redirectTo(other.url(QStringLiteral("/there.png"))));
    // A chain /r0 -> /r1 -> ... -> /r6, which is the picture.
    const int hops = NetworkImageLoader::kMaxRedirects + 1;
    for (int i = 0; i < hops; ++i)
        server.route("GET", QByteArray("/r") + QByteArray::number(i),
                     redirectTo(server.url(QStringLiteral("/r%1").arg(i + 1))));
    server.route("GET", QByteArray("/r") + QByteArray::number(hops), png(pngOf({8, 8}, Qt::green)));

    struct Row {
        QString path;
        CustomProfileImage::State state;
        int requests; // on this server
    };
    // Both chain rows expect the same count. With a limit of 5, starting at /r1 follows five
    // redirects and makes six requests, /r1 to /r6. Starting at /r0 also makes six, /r0 to /r5,
    // and then the sixth redirect is refused before /r6 is asked for.
    const Row rows[] = {
        {QStringLiteral("/moved.png"), CustomProfileImage::State::Loaded, 1},
        {QStringLiteral("/r1"), CustomProfileImage::State::Loaded, hops}, // as many hops as allowed
        {QStringLiteral("/r0"), CustomProfileImage::State::Failed, hops}, // one more is refused
    };
    for (const Row &r : rows) {
        server.clearLog();
        CustomProfileImage *image = avatar(server.url(r.path).toString());
        ASSERT_TRUE(waitUntil([&] { return settled(image); })) << qPrintable(r.path);
        EXPECT_EQ(image->state(), r.state) << qPrintable(r.path);
        EXPECT_EQ(server.requests().size(), r.requests) << qPrintable(r.path);
    }
    // Counts the hop that /moved.png led to, which the per-row count on the first server cannot
    // see.
    EXPECT_EQ(other.requestCount("/there.png"), 1);
}

TEST_F(ProfileImageTest, RedirectHopsNeverLeadFromHttpsToHttpNorFromOutsideToThisMachine)
{
    struct Row {
        const char *from;
        const char *to;
        bool allowed;
    };
    const Row rows[] = {
        {"https://avatars.example.com/a", "https://cdn.example.net/b", true},
        {"https://avatars.example.com/a", "http://cdn.example.net/b", false},
        // Onto this machine or its networks, whichever way the address is written.
        {"https://avatars.example.com/a", "http://127.0.0.1:8080/api", false},
        {"https://avatars.example.com/a", "https://127.0.0.1:8080/api", false},
        {"https://avatars.example.com/a", "https://127.3.4.5/api", false},
        {"https://avatars.example.com/a", "https://2130706433/api", false},
        {"https://avatars.example.com/a", "https://localhost/api", false},
        {"https://avatars.example.com/a", "https://[::1]/api", false},
        {"https://avatars.example.com/a", "https://[::ffff:127.0.0.1]/api", false},
        {"https://avatars.example.com/a", "https://0.0.0.0:8080/api", false},
        {"https://avatars.example.com/a", "https://10.1.2.3/a.png", false},
        {"https://avatars.example.com/a", "https://172.16.0.1/a.png", false},
        {"https://avatars.example.com/a", "https://172.31.255.255/a.png", false},
        {"https://avatars.example.com/a", "https://172.32.0.1/a.png", true},
        {"https://avatars.example.com/a", "https://192.168.1.1/a.png", false},
        {"https://avatars.example.com/a", "https://169.254.169.254/latest/meta-data", false},
        {"https://avatars.example.com/a", "https://[fd00::1]/a.png", false},
        {"https://avatars.example.com/a", "https://[fe80::1]/a.png", false},
        {"https://avatars.example.com/a", "https://[::ffff:192.168.0.1]/a.png", false},
        {"https://avatars.example.com/a", "https://[2001:db8::1]/a.png", true},
        // A private first address does not open the way either.
        {"https://10.1.2.3/a", "https://10.1.2.4/b", false},
        {"https://192.168.1.1/a", "https://127.0.0.1/b", false},
        {"https://10.1.2.3/a", "https://avatars.example.com/b", true},
        // From loopback (tests): anywhere the address rule allows, but never down to http.
        {"http://127.0.0.1:1000/a", "http://127.0.0.1:2000/b", true},
        {"http://127.0.0.1/a", "http://localhost/b", true},
        {"http://localhost/a", "https://avatars.example.com/b", true},
        {"https://127.0.0.1/a", "http://127.0.0.1/b", false},
        {"http://127.0.0.1/a", "http://avatars.example.com/b", false},
        {"http://127.0.0.1/a", "ftp://127.0.0.1/b", false},
    };
    for (const Row &r : rows)
        EXPECT_EQ(NetworkImageLoader::isAllowedRedirect(QUrl(QString::fromLatin1(r.from)),
                                                        QUrl(QString::fromLatin1(r.to))),
                  r.allowed)
            << r.from << " -> " << r.to;
}

TEST_F(ProfileImageTest, ARefusedRedirectHopEndsTheLoadWithoutReachingItsTarget)
{
    LoopbackHttpServer other;
    ASSERT_TRUE(other.listen());
    other.route("GET", "/there.png", png(pngOf({8, 8}, Qt::green)));
    // 0.0.0.0 reaches this machine's listeners, the other server's among them.
    QUrl target = other.url(QStringLiteral("/there.png"));
    // Only the host changes; the port still belongs to the other server.
    target.setHost(QStringLiteral("0.0.0.0"));
    HttpResponse moved = HttpResponse::text(302, "");
    moved.headers = {{"Location", target.toEncoded()}};
    server.route("GET", "/moved.png", moved);

    CustomProfileImage *image = avatar(server.url(QStringLiteral("/moved.png")).toString());
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    EXPECT_EQ(image->state(), CustomProfileImage::State::Failed);
    EXPECT_TRUE(image->image().isNull());
    EXPECT_EQ(server.requestCount("/moved.png"), 1);
    // The failed state alone could also come from a failed connection or an error after it. An
    // empty log on a server that the address does reach shows that the hop was refused before any
    // request.
    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(ProfileImageTest, APictureOverThePixelLimitIsRefusedFromItsHeaderAndNotKept)
{
    const QSize limit(4096, 4096);
    // Ties the rows below to the loader's constant: 4096 × 4096 = 16777216 pixels pass, and 4096 ×
    // 4097 = 16781312 do not. If the limit changes, this stops the test before the rows give
    // misleading results.
    ASSERT_EQ(qint64(limit.width()) * limit.height(), NetworkImageLoader::kMaxPixels);
    struct Row {
        const char *name;
        QByteArray bytes;
        bool cachedBefore; // already in the disk cache; the server has nothing
        CustomProfileImage::State state;
    };
    const Row rows[] = {
        {"a 30000x30000 JPEG header", jpegDeclaring({30000, 30000}), false, CustomProfileImage::State::Failed},
        {"a 30000x30000 PNG header over 16 rows", blackPng({30000, 30000}, 16), false,
         CustomProfileImage::State::Failed},
        {"one row over the limit", blackPng({4096, 4097}), false, CustomProfileImage::State::Failed},
        {"at the limit", blackPng(limit), false, CustomProfileImage::State::Loaded},
        {"a 30000x30000 JPEG header in the disk cache", jpegDeclaring({30000, 30000}), true,
         CustomProfileImage::State::Failed},
        {"a 30000x30000 PNG header in the disk cache", blackPng({30000, 30000}, 16), true,
         CustomProfileImage::State::Failed},
    };
    int n = 0;
    for (const Row &r : rows) {
        // A path of its own for each row, so that no row is answered from the cache entry of
        // another.
        const QByteArray path = "/big" + QByteArray::number(n++) + ".png";
        const QUrl url = server.url(QString::fromLatin1(path));
        const QString file = NetworkImageLoader::instance().diskCacheFile(url);
        if (r.cachedBefore) {
            // If the loader turns to the network after rejecting the cached file, it finds no
            // picture there either, so the row still has to fail.
            server.route("GET", path, HttpResponse::text(404, "gone"));
            ASSERT_TRUE(QDir().mkpath(NetworkImageLoader::instance().diskCacheDirectory()));
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The file is flushed and closed when `out` goes out of scope at the end of this
            // branch, before the avatar below can look for it.
            out.write(r.bytes);
        } else {
            server.route("GET", path, png(r.bytes));
        }
        CustomProfileImage *image = avatar(url.toString());
        // No time passes on the clock: the load ends on its own, not by a time-out.
        ASSERT_TRUE(waitUntil([&] { return settled(image); })) << r.name;
        EXPECT_EQ(image->state(), r.state) << r.name;
        const bool loaded = r.state == CustomProfileImage::State::Loaded;
        if (loaded) {
            EXPECT_EQ(image->image().size(), QSize(400, 400)) << r.name << ": still decoded at the asked size";
        }
        // The file must exist exactly when the picture was accepted. For the rows that started
        // with a cached file, this means that the loader has deleted it.
        EXPECT_EQ(QFile::exists(file), loaded) << r.name;
    }
}

TEST_F(ProfileImageTest, AStalledServerEndsInThePlaceholderAfterTheTimeout)
{
    server.route("GET", "/slow.png", HttpResponse::stall());
    CustomProfileImage *image = avatar(server.url(QStringLiteral("/slow.png")).toString());
    // The request must have reached the server before the clock moves, so that the time-out hits a
    // load that is really waiting for its answer.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/slow.png") == 1; }));
    drainEvents();
    EXPECT_EQ(image->state(), CustomProfileImage::State::Loading) << "nothing stands in before it fails";
    // Moves the test clock by the whole time-out at once, so the test does not have to sit it out.
    clock.advance(NetworkImageLoader::kTimeout);
    ASSERT_TRUE(waitUntil([&] { return settled(image); }));
    EXPECT_EQ(image->state(), CustomProfileImage::State::Failed);
}

TEST_F(ProfileImageTest, PlaceholderIconSizeAndTheTwoVariants)
{
    struct Row {
        double height;
        double icon;
    };
    // The icon is 0.6 of the height, kept between 12 and 64: 56 gives 33.6 and 100 gives 60, while
    // 134 would give 80.4 and is cut to 64, and 10 would give 6 and is raised to 12.
    for (const Row r : {Row{56, 33.6}, Row{134, 64}, Row{10, 12}, Row{100, 60}})
        EXPECT_NEAR(CustomProfileImage::placeholderIconSize(r.height), r.icon, 1e-9) << r.height;

    CustomProfileImage *raised = avatar(QString());
    ASSERT_NE(raised->shadowSurface(), nullptr);
    EXPECT_EQ(raised->shadowSurface()->params().restGlows.size(), 2) << "the profile shadows, behind the box";
    EXPECT_FALSE(raised->shadowSurface()->isHighlighted());
    CustomProfileImage *flat = avatar(QString(), true);
    EXPECT_EQ(flat->shadowSurface(), nullptr);
    // The flat variant's hairline border over the placeholder.
    const QImage shown = flat->grab().toImage();
    // Column 0 at mid-height lies on the left edge, where the border must change the colour of the
    // fill.
    EXPECT_NE(shown.pixelColor(0, 28).rgb(), QColor::fromRgba(flat->style().placeholderFill).rgb());
}

TEST_F(ProfileImageTest, TheMemoryCacheIsBoundedByEntries)
{
    NetworkImageLoader &loader = NetworkImageLoader::instance();
    QImage tiny(4, 4, QImage::Format_ARGB32);
    tiny.fill(Qt::green);
    // Fills the cache directly, without a server. With a limit of 100, pictures 0 to 119 go in, 0
    // to 19 are pushed out again and 119 is the newest.
    for (int i = 0; i < NetworkImageLoader::kMemoryEntries + 20; ++i)
        loader.prime(QUrl(QStringLiteral("https://example.com/%1.png").arg(i)), {400, 400}, tiny);
    EXPECT_EQ(loader.memoryEntryCount(), NetworkImageLoader::kMemoryEntries);
    EXPECT_FALSE(loader.cached(QUrl(QStringLiteral("https://example.com/0.png")), {400, 400}).has_value())
        << "the oldest went first";
    EXPECT_TRUE(loader.cached(QUrl(QStringLiteral("https://example.com/119.png")), {400, 400}).has_value());

    QImage big(2048, 2048, QImage::Format_ARGB32); // 16 MiB each
    big.fill(Qt::green);
    // Together these five hold 80 MiB of pixels in a handful of entries, so here it is the byte
    // limit that is tested and not the number of entries.
    for (int i = 0; i < 5; ++i)
        loader.prime(QUrl(QStringLiteral("https://example.com/big%1.png").arg(i)), {400, 400}, big);
    EXPECT_LE(loader.memoryBytes(), NetworkImageLoader::kMemoryBytes);
}
