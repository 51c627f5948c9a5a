/*
 * Tests ImageSequence, which plays a folder of photos as the frames of a video, against pictures
 * that photos::oracle and photos::ffmpeg get from the external tool. Every test builds its own
 * subfolder under one temporary directory held for the whole run. They check name order, exact
 * pictures by MD5 while stepping and seeking, refusal of folders and entries that are not photos,
 * and capture times read from EXIF. They also check EXIF turning, which is done only when
 * setApplyRotation is on. Throughout, listImages, step, seek and convert return false on success
 * and true on failure.
 */
#include "photofolder.h"
#include "video/capturetimes.h"
#include "video/imagesequence.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// A folder of photos as frames: order, pictures against the ffmpeg tool,
// faulty files, capture times. Tests run with TZ=Europe/Warsaw.
class TestImageSequence : public QObject
{
    Q_OBJECT

private:
    // Lives for the whole run, so folders made by one test are still there for later ones;
    // openFrameSourcePicksByKind relies on the "empty" folder that refusedFolders makes.
    QTemporaryDir m_dir;

    // Gives each test its own path inside m_dir; the folder itself is made by the caller or by
    // photos::make.
    QString folder(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each row names an a that must sort strictly before b under naturalLess.
    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("numbers by value") << "img2.jpg"
                                          << "img10.jpg";
        // Digit runs compare by value, so 009 is 9 and sorts before 10.
        QTest::newRow("leading zeros do not count") << "img_009.jpg"
                                                    << "img_10.jpg";
        QTest::newRow("text before number") << "a100.png"
                                            << "b1.png";
        QTest::newRow("case does not decide") << "IMG7.jpg"
                                              << "img8.jpg";
        // When one name runs out first, the shorter name sorts first.
        QTest::newRow("a prefix comes first") << "img"
                                              << "img1";
        QTest::newRow("several numbers") << "day2_shot9.jpg"
                                         << "day2_shot10.jpg";
        // Both digit runs are worth 1, so the text decides and img01 sorts first.
        QTest::newRow("a tie by value is broken by the text") << "img01.jpg"
                                                              << "img1.jpg";
    }

    // Checks a strict ordering: a before b, never b before a, and never a before itself. std::sort
    // and std::is_sorted need this.
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(naturalLess(a, b));
        QVERIFY(!naturalLess(b, a));
        QVERIFY(!naturalLess(a, a));
    }

    // Frames follow the natural order of the names; other files are not frames.
    void framesInNameOrder()
    {
        const QString dir = folder("order");
        QVERIFY(photos::make(dir, "img%d.jpg", 11));
        QFile other(QDir(dir).filePath("notes.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QStringList names;
        // A plain text sort would put img10.jpg at index 1; the natural order puts img2.jpg there
        // and img11.jpg last. The .txt file is not counted among the 11 names.
        QVERIFY(!ImageSequence::listImages(dir, &names));
        QCOMPARE(names.size(), 11);
        QCOMPARE(names.at(1), QStringLiteral("img2.jpg"));
        QCOMPARE(names.at(10), QStringLiteral("img11.jpg"));
        QVERIFY(std::is_sorted(names.begin(), names.end(), naturalLess));
    }

    void picturesAsTheTool_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("encode");
        // Each row's encode arguments pick the quality or pixel format the tool writes the photos
        // in.
        QTest::newRow("JPEG") << "p%d.jpg" << QStringList{"-q:v", "5"};
        QTest::newRow("JPEG named .JPEG, 4:4:4") << "p%d.JPEG" << QStringList{"-pix_fmt", "yuvj444p"};
        QTest::newRow("PNG, 8 bits") << "p%d.png" << QStringList{"-pix_fmt", "rgb24"};
        QTest::newRow("PNG, 16 bits") << "p%d.png" << QStringList{"-pix_fmt", "rgb48be"};
        QTest::newRow("TIFF") << "p%d.tif" << QStringList{"-pix_fmt", "rgb24"};
        QTest::newRow("TIFF, 16 bits, named .tiff") << "p%d.tiff" << QStringList{"-pix_fmt", "rgb48le"};
    }

    // Every frame, stepped onto or sought in any order, is the picture the
    // tool decodes from its file; conversion gives 8-bit RGB.
    void picturesAsTheTool()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, encode);
        const QString dir = folder(QStringLiteral("pictures-%1").arg(QTest::currentDataTag()));
        QString error;
        // Makes 4 photos of 322x240 numbered from 1, so the names come out as p1 to p4 with the
        // row's extension.
        QVERIFY2(photos::make(dir, pattern, 4, encode, QStringLiteral("322x240"), 1, &error),
                 qPrintable(error));
        QStringList names;
        QVERIFY(!ImageSequence::listImages(dir, &names));
        QList<QByteArray> expected;
        for (const QString &name : names)
            expected.append(photos::oracle(QDir(dir).filePath(name)));

        // The folder path alone must yield an ImageSequence, not some other FrameSource.
        std::unique_ptr<FrameSource> source = openFrameSource(dir, &error);
        QVERIFY2(source, qPrintable(error));
        QVERIFY(dynamic_cast<ImageSequence *>(source.get()));
        QCOMPARE(source->frameCount(), 4);
        QCOMPARE(source->width(), 322);
        QCOMPARE(source->height(), 240);
        for (int n = 0; n < 4; ++n) {
            // The first frame is already held once the source is open, so step is called only from
            // frame 1 on.
            QVERIFY(n == 0 || !source->step());
            QCOMPARE(source->pictureFrame(), n);
            QCOMPARE(source->pictureMd5(), expected.at(n));
        }
        // Stepping past frame 3 reports failure.
        QVERIFY(source->step()); // past the last frame
        // The seeks go backwards, forwards and repeat frame 2, so a seek never relies on the frame
        // before it.
        for (int n : {3, 0, 2, 2}) {
            QVERIFY(!source->seek(n));
            QCOMPARE(source->currentFrame(), n);
            QCOMPARE(source->pictureMd5(), expected.at(n));
        }
        // Whatever the source's bit depth or chroma layout, convert yields 8-bit RGB at the full
        // size.
        QVERIFY(!source->convert());
        QCOMPARE(source->image().format(), QImage::Format_RGB888);
        QCOMPARE(source->image().size(), QSize(322, 240));
    }

    void cmykPhotosAsTheTool_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("CMYK as Adobe writes it") << "cmyk.jpg";
        QTest::newRow("YCCK as Adobe writes it") << "ycck.jpg";
    }

    // JPEGs in printers' inks decode as the tool decodes them and convert
    // to the colours the tool converts them to (YCCK decodes to full-range
    // YUV that only the picture's tag says is full range).
    void cmykPhotosAsTheTool()
    {
        QFETCH(QString, file);
        const QString source = QStringLiteral(HELVORA_TEST_DATA "/") + file;
        const QString dir = folder(QStringLiteral("inks-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(dir));
        // Two copies of the same file, so seeking to frame 1 decodes a photo other than the one
        // opened first.
        for (const QString &name : QStringList{"img1.jpg", "img2.jpg"})
            QVERIFY(QFile::copy(source, QDir(dir).filePath(name)));
        const QByteArray rgb = photos::ffmpeg({"-i", source, "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
        // The tool's raw output must be the full 64x48 picture at 3 bytes a pixel before it is
        // compared pixel by pixel.
        QCOMPARE(rgb.size(), 64 * 48 * 3);

        ImageSequence seq;
        QCOMPARE(seq.open(dir), FrameSource::OpenResult::Ok);
        QVERIFY(!seq.seek(1));
        QCOMPARE(seq.pictureMd5(), photos::oracle(source));
        QVERIFY(!seq.convert());
        const QImage &image = seq.image();
        QCOMPARE(image.size(), QSize(64, 48));
        // Keeps the largest difference over every byte of every row. Up to 2 is allowed, as the
        // colour conversions may round differently.
        int worst = 0;
        for (int y = 0; y < 48; ++y) {
            const uchar *ours = image.constScanLine(y);
            const auto *tool = reinterpret_cast<const uchar *>(rgb.constData()) + y * 64 * 3;
            for (int x = 0; x < 64 * 3; ++x)
                worst = std::max(worst, std::abs(int(ours[x]) - int(tool[x])));
        }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("off by %1").arg(worst)));
    }

    // The culprit is a piece of text the error must contain.
    void refusedFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("culprit");
        // img1 to img3 are frames 0 to 2, so img4 is frame 3.
        QTest::newRow("one image of another size") << "sizes"
                                                   << "img4.jpg (frame 3) is 160x120";
        QTest::newRow("no images") << "empty"
                                   << "holds no images";
    }

    void refusedFolders()
    {
        QFETCH(QString, name);
        QFETCH(QString, culprit);
        const QString dir = folder(name);
        QDir().mkpath(dir);
        if (name == QLatin1String("sizes")) {
            QVERIFY(photos::make(dir, "img%d.jpg", 3));
            // Adds img4 and img5 at 160x120 next to three photos of the default size.
            QVERIFY(photos::make(dir, "img%d.jpg", 2, {}, QStringLiteral("160x120"), 4));
        }
        ImageSequence seq;
        QCOMPARE_NE(seq.open(dir), FrameSource::OpenResult::Ok);
        QVERIFY2(seq.errorString().contains(culprit), qPrintable(seq.errorString()));
        QVERIFY(!seq.isOpen());
    }

    void entriesThatAreNoPhotosAreRefusedNamingThem_data()
    {
        // Fault names of photos::addFault; why is the expected message after the folder path and a
        // colon.
        QTest::addColumn<QString>("fault"); // see photos::addFault()
        QTest::addColumn<QString>("why");   // after "FOLDER: "
        QTest::addColumn<bool>("listed");   // the folder's listing passes
        QTest::newRow("a FIFO named like a photo") << "fifo"
                                                   << "img3.jpg is not a regular file (a FIFO)" << false;
        QTest::newRow("a link to a device") << "device"
                                            << "img3.jpg is not a regular file (a device)" << false;
        QTest::newRow("a link to nothing") << "dangling"
                                           << "img3.jpg cannot be read: No such file or directory" << false;
        QTest::newRow("a folder named like a photo") << "folder"
                                                     << "img3.jpg is not a regular file (a folder)" << false;
        // 8192 MiB is eight times the 1024 MiB limit.
        QTest::newRow("a sparse file of 8 GiB")
            << "huge"
            << "img3.jpg is 8192 MiB, more than a photo can be (1024 MiB)" << false;
        // The doubled backslash puts the escape itself, as text, into the expected message.
        QTest::newRow("a photo whose name is not UTF-8")
            << "latin1"
            << "the name of the photo img3\\xFF.jpg is not valid UTF-8; rename it" << false;
        // 20000x20000 is 400 megapixels, above the 268 limit. The listing does not read headers
        // and passes, so only open refuses the folder.
        QTest::newRow("a photo whose header claims 20000x20000 pixels")
            << "pixels"
            << "img1.jpg is 20000x20000 pixels, more than a photo can be (268 megapixels)" << true;
    }

    // Only regular files of a photo's size are frames; anything else named
    // like a photo refuses the folder, named, before any of it is read (a
    // FIFO would make the reading wait, a device or a huge file fill the
    // memory), and none is left out without a word.
    void entriesThatAreNoPhotosAreRefusedNamingThem()
    {
        QFETCH(QString, fault);
        QFETCH(QString, why);
        QFETCH(bool, listed);
        const QString dir = folder(QStringLiteral("fault-%1").arg(fault));
        // img1, img2, img4 and img5 are sound photos at the default 320x240; img3 is left for
        // addFault.
        QVERIFY(photos::make(dir, "img%d.jpg", 2));
        QVERIFY(photos::make(dir, "img%d.jpg", 2, {}, QStringLiteral("320x240"), 4));
        QVERIFY(photos::addFault(dir, fault));
        QStringList names;
        QString error;
        // A failing listing returns true and must leave names empty, so none of the entries is
        // used.
        QCOMPARE(ImageSequence::listImages(dir, &names, &error), !listed);
        if (!listed) {
            QCOMPARE(error, dir + ": " + why);
            QVERIFY(names.isEmpty());
        }
        ImageSequence seq;
        // Every fault, including one the listing lets pass, must make open fail with CannotOpen
        // and the same message.
        QCOMPARE(seq.open(dir), FrameSource::OpenResult::CannotOpen);
        QCOMPARE(seq.errorString(), dir + ": " + why);
        QVERIFY(!seq.isOpen());
    }

    // A file that does not decode is a frame that does not decode, named by
    // its file and number; the frames around it stay usable.
    void unreadableFileIsOneFrame()
    {
        const QString dir = folder("damaged");
        QVERIFY(photos::make(dir, "img%d.png", 5));
        QFile bad(QDir(dir).filePath("img3.png"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // 5000 bytes of filler give img3.png a PNG name but content that cannot decode.
        bad.write(QByteArray(5000, 'x'));
        bad.close();
        const QByteArray fourth = photos::oracle(QDir(dir).filePath("img4.png"));

        ImageSequence seq;
        QCOMPARE(seq.open(dir), FrameSource::OpenResult::Ok);
        QCOMPARE(seq.frameCount(), 5);
        QVERIFY(!seq.seek(1));
        // Frame 2 fails, so step reports failure. The position still moves onto frame 2, while the
        // picture held stays that of frame 1.
        QVERIFY(seq.step()); // onto frame 2: no picture
        QCOMPARE(seq.currentFrame(), 2);
        QCOMPARE(seq.pictureFrame(), 1);
        QVERIFY2(seq.frameError().contains("img3.png (frame 2)"), qPrintable(seq.frameError()));
        // Stepping on from the bad frame decodes img4.png as frame 3.
        QVERIFY(!seq.step());
        QCOMPARE(seq.pictureMd5(), fourth);
        // A failed seek leaves the position on frame 3 and keeps the frame error. A later good
        // seek clears it.
        QVERIFY(seq.seek(2));
        QCOMPARE(seq.currentFrame(), 3);
        QVERIFY(seq.frameError().contains("img3.png (frame 2)"));
        QVERIFY(!seq.seek(0));
        QVERIFY(seq.frameError().isEmpty());
    }

    void captureTimes_data()
    {
        // The three columns fill the DateTimeOriginal, SubSecTimeOriginal and OffsetTimeOriginal
        // tags; an empty column leaves its tag out.
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("subSeconds");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("utc"); // expected, ISO with ms; empty: no time
        // With no offset, the time is read in the test time zone: 10:00 in May there is 08:00 UTC.
        QTest::newRow("no offset: local time") << "2024:05:01 10:00:00"
                                               << ""
                                               << ""
                                               << "2024-05-01T08:00:00.000Z";
        // The sub-seconds are the digits after the decimal point, so 25 is 0.25 s, or 250 ms.
        QTest::newRow("sub-seconds as a fraction") << "2024:05:01 10:00:00"
                                                   << "25"
                                                   << ""
                                                   << "2024-05-01T08:00:00.250Z";
        // 0.987654 s is cut to 987 ms, not rounded to 988. January is one hour ahead of UTC, so
        // 23:59:59 becomes 22:59:59.
        QTest::newRow("six sub-second digits") << "2024:01:15 23:59:59"
                                               << "987654"
                                               << ""
                                               << "2024-01-15T22:59:59.987Z";
        // 10:00 at +05:30 is 04:30 UTC, and the sub-seconds 5 add 500 ms.
        QTest::newRow("an offset east of UTC") << "2024:05:01 10:00:00"
                                               << "5"
                                               << "+05:30"
                                               << "2024-05-01T04:30:00.500Z";
        // 22:00 at -03:00 adds three hours, so the UTC time falls on the next day and year.
        QTest::newRow("an offset west of UTC") << "2024:12:31 22:00:00"
                                               << ""
                                               << "-03:00"
                                               << "2025-01-01T01:00:00.000Z";
        // An offset that does not parse is ignored, giving the same result as no offset.
        QTest::newRow("a malformed offset is local time") << "2024:05:01 10:00:00"
                                                          << ""
                                                          << "CEST"
                                                          << "2024-05-01T08:00:00.000Z";
        // Sub-seconds and offset alone give no capture time.
        QTest::newRow("no date-time") << ""
                                      << "5"
                                      << "+01:00"
                                      << "";
    }

    void captureTimes()
    {
        QFETCH(QString, taken);
        QFETCH(QString, subSeconds);
        QFETCH(QString, offset);
        QFETCH(QString, utc);
        const QString dir = folder(QStringLiteral("exif-%1").arg(QTest::currentDataTag()));
        QVERIFY(photos::make(dir, "img%d.jpg", 1));
        // Every row also sets orientation 6, so the header must report it while the picture stays
        // as stored.
        QMap<QString, QString> tags{{"Exif.Image.Orientation", "6"}};
        if (!taken.isEmpty())
            tags.insert("Exif.Photo.DateTimeOriginal", taken);
        if (!subSeconds.isEmpty())
            tags.insert("Exif.Photo.SubSecTimeOriginal", subSeconds);
        if (!offset.isEmpty())
            tags.insert("Exif.Photo.OffsetTimeOriginal", offset);
        const QString file = QDir(dir).filePath("img1.jpg");
        QVERIFY(photos::setExif(file, tags));

        ImageHeader h;
        QString error;
        // Like the other calls, readHeader returns false on success; h.file holds the bare file
        // name, not the path.
        QVERIFY2(!capturetimes::readHeader(file, &h, &error), qPrintable(error));
        QCOMPARE(h.file, QStringLiteral("img1.jpg"));
        QCOMPARE(h.width, 320);
        QCOMPARE(h.orientation, 6);
        QCOMPARE(h.captured.isValid(), !utc.isEmpty());
        if (!utc.isEmpty())
            QCOMPARE(h.captured.toUTC().toString(Qt::ISODateWithMs), utc);

        // Reported, not applied: the picture is the one stored.
        ImageSequence seq;
        QCOMPARE(seq.open(dir), FrameSource::OpenResult::Ok);
        QCOMPARE(seq.width(), 320);
        QCOMPARE(seq.pictureMd5(), photos::oracle(file));
        const VideoInfo info = seq.info();
        // The photo asking for a turn is counted even though rotation is not applied here.
        QCOMPARE(info.turnedImages, 1);
        QCOMPARE(info.captureTimes, utc.isEmpty() ? 0 : 1);
    }

    // Turned as players show them (setApplyRotation), every photo is turned
    // or mirrored as the first photo's EXIF orientation asks, so that a photo
    // asking for that is the tool's picture (the tool turns photos by their
    // EXIF), 4:2:2 included; a photo that asks for another is turned alike
    // and counted. Switched off while open, the picture held is as stored.
    void photosTurnedAsTheirCameraAsks_data()
    {
        // img1 and img3 share the first orientation, so a differing second makes img2 the only
        // photo that differs.
        QTest::addColumn<int>("first");  // EXIF orientation of img1 and img3
        QTest::addColumn<int>("second"); // ... of img2
        QTest::addColumn<QString>("pixFmt");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d, 4:2:0", o) << o << o << "yuvj420p";
        for (int o : {2, 5, 6, 8})
            QTest::addRow("orientation %d, 4:2:2", o) << o << o << "yuvj422p";
        QTest::newRow("the second photo asks for no turn: turned as the first") << 6 << 1 << "yuvj420p";
        QTest::newRow("only the second photo asks for a turn: none is turned") << 1 << 6 << "yuvj420p";
    }

    void photosTurnedAsTheirCameraAsks()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, pixFmt);
        // The counter gives each row its own folder and a reference copy under a matching name.
        static int made = 0;
        const QString dir = folder(QStringLiteral("turned%1").arg(++made));
        QVERIFY(photos::make(dir, "img%d.jpg", 3, {"-pix_fmt", pixFmt}));
        const QDir d(dir);
        const auto photo = [&d](int n) { return d.filePath(QStringLiteral("img%1.jpg").arg(n)); };
        for (int n = 1; n <= 3; ++n)
            QVERIFY(photos::setExif(photo(n),
                                    {{"Exif.Image.Orientation", QString::number(n == 2 ? second : first)}}));

        // The tool's picture of each photo turned as the first asks (img2
        // copied with the first's orientation where it asks for another).
        QList<QByteArray> expected;
        QString toolSize;
        for (int n = 1; n <= 3; ++n) {
            QString file = photo(n);
            // img2 asking for another orientation is still turned as the first, so its expected
            // picture comes from a copy tagged with the first's orientation.
            if (n == 2 && second != first) {
                file = m_dir.filePath(QStringLiteral("turned%1-ref.jpg").arg(made));
                QVERIFY(QFile::copy(photo(n), file));
                QVERIFY(photos::setExif(file, {{"Exif.Image.Orientation", QString::number(first)}}));
            }
            expected.append(photos::oracleTurned(file, &toolSize));
            QVERIFY(!expected.last().isEmpty());
        }
        const QSize stored(320, 240);
        // EXIF orientations 5 to 8 swap the axes, so 320x240 is shown as 240x320.
        const QSize shown = first >= 5 ? stored.transposed() : stored;
        QCOMPARE(toolSize, QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())); // the fixture

        ImageSequence seq;
        seq.setApplyRotation(true);
        QCOMPARE(seq.open(dir), FrameSource::OpenResult::Ok);
        QVERIFY(seq.appliesRotation());
        QCOMPARE(QSize(seq.width(), seq.height()), shown);
        QCOMPARE(seq.pictureMd5(), expected[0]);
        const VideoInfo info = seq.info();
        QCOMPARE(QSize(info.width, info.height), shown);
        QCOMPARE(info.orientation, first);
        QCOMPARE(info.rotationApplied, first != 1);
        QCOMPARE(info.otherOrientations, second != first ? 1 : 0);
        // Counts every photo whose own tag asks for a turn. For the row 6 and 1 that is 2; for the
        // row 1 and 6 it is 1, with no turn applied.
        QCOMPARE(info.turnedImages, (first != 1 ? 2 : 0) + (second != 1 ? 1 : 0));

        QList<int> differing;
        // The sink is called with each frame's number and picture. Any frame whose picture is not
        // the expected turned one is recorded; value gives an empty array for a number with no
        // expected picture.
        seq.setPictureSink([&](int n, const AVFrame *picture) {
            if (VideoSource::pictureMd5(picture) != expected.value(n))
                differing.append(n);
        });
        QVERIFY(!seq.step());
        QCOMPARE(seq.pictureMd5(), expected[1]);
        for (int n : {2, 0, 1}) {
            QVERIFY(!seq.seek(n));
            QVERIFY2(seq.pictureMd5() == expected[n], qPrintable(QStringLiteral("seek to %1").arg(n)));
        }
        QCOMPARE(differing, QList<int>()); // the sink gets the turned pictures too
        QVERIFY(!seq.convert());
        QCOMPARE(seq.image().size(), shown);

        // Turning rotation off while open changes the size at once, and the picture held becomes
        // the stored one of frame 1, the last frame sought. Turning it back on restores the turned
        // picture without a seek.
        seq.setApplyRotation(false);
        QCOMPARE(QSize(seq.width(), seq.height()), stored);
        QCOMPARE(seq.pictureMd5(), photos::oracle(photo(2)));
        QCOMPARE(seq.info().rotationApplied, false);
        seq.setApplyRotation(true);
        QCOMPARE(seq.pictureMd5(), expected[1]);
    }

    void openFrameSourcePicksByKind()
    {
        QString error;
        // A path that does not exist gives no source, and the error must name it.
        QVERIFY(!openFrameSource(folder("missing.avi"), &error));
        QVERIFY2(error.contains("missing.avi"), qPrintable(error));
        QVERIFY(!openFrameSource(folder("empty"), &error));
        QVERIFY2(error.contains("holds no images"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestImageSequence)
#include "tst_imagesequence.moc"
