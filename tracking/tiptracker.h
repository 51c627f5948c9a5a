#pragma once

#include <QString>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <vector>

// How a tracked frame went. Everything but Ok means the tracker is unsure and
// the caller stops there: the position of that frame is not to be used.
enum class TrackStatus {
    Ok,
    LowMatch,    // nothing around the expected position looks like the tip any more
    Ambiguous,   // a second place looks nearly as much like the tip (a twin, a distractor)
    LeftPicture, // the tip reached the edge of the picture
    NotDecoded,  // the frame could not be decoded (reported by the frame loop)
    Blank        // the picture is (nearly) uniform: lamp off, covered lens, black frame
};

// A short English description, e.g. "the match is ambiguous".
QString describe(TrackStatus status);

struct TrackResult
{
    double x = 0; // image pixels, (0,0) the centre of the top-left pixel, y downwards
    double y = 0;
    double confidence = 0; // 0 at the point of stopping, 1 when clearly matched
    TrackStatus status = TrackStatus::LowMatch;
    double score = 0;  // correlation of the best match, -1..1
    double second = 0; // best correlation outside the main peak
};

// Follows a shoot tip from one confirmed position through later grey
// pictures by normalised cross-correlation of a patch around the tip, in a
// search window around the position predicted from the last movement. The
// correlation ignores the picture's brightness and contrast, so day and night
// pictures match alike. The template learns the tip's changing look slowly,
// from confident frames only, and keeps a fixed share of the confirmed first
// patch, so that it cannot wander off onto the background.
//
// The tip is judged, never the picture: a start needs the tip to stand out
// from its surroundings beyond the noise measured around it, so a plain
// backdrop, an even texture or a dim night picture under an infrared lamp
// start alike. Only when nothing stands out is the whole picture looked at,
// to tell a blank one (lamp off, covered lens) from a position with nothing
// on it.
//
// A frame is confident when the best match is good, not much worse than the
// matches so far, the tip still stands out, nothing has come close to it (a
// leaf, anything that was not there at the start; what moves along with the
// tip, its own stem, does not count) and no rival is within
// reach: another tip-like blob that matches nearly as well, or another known
// tip (track()'s `others`). Texture that merely raises a second correlation
// peak is no rival. track() never moves the tracker on a frame that is not
// confident: the caller stops and the last good position remains.
//
// No thread of its own and no Qt objects: a worker thread may own one.
// start() turns OpenCV's own worker threads off (cv::setNumThreads(0)).
class TipTracker
{
public:
    struct Settings
    {
        int patchRadius = 20;          // largest template: (2r+1) pixels square, fitted to the tip
        int searchRadius = 16;         // pixels around the predicted position
        double blurSigma = 1.0;        // smoothing against sensor noise
        double minScore = 0.65;        // below: LowMatch
        double maxDrop = 0.12;         // below the usual score by this much: LowMatch
        double ambiguityMargin = 0.12; // a rival matching this close to the best: Ambiguous
        double rivalContrast = 0.5;    // a rival blob stands out by this share of the tip's contrast
        double learnRate = 0.05;       // share of a new patch in the learnt template
        double learnAbove = 0.8;       // only matches this good teach the template
        double anchorWeight = 0.35;    // share of the confirmed first patch in the template
        double standOut = 2.5;    // the tip stands out from its surroundings by this many times the noise
        double windowFall = 1.0;  // pixels over which the template's weight falls outside the tip
        double turnStep = 4.0;    // the first patch is tried turned this many degrees either way
        double anchorSlack = 0.1; // the turned first patch places the tip when it matches this nearly as well
        int coverReach = 8;       // pixels around the tip watched for anything coming close
        double coverLevel = 0.35; // ... that changed since the last frame by this share of the tip's contrast
        double coverShare = 0.1;  // ... over this much of that ring: LowMatch
        double maxDisagreement = 2.5; // pixels between the learnt template's and the first patch's place
    };

    TipTracker() = default;
    explicit TipTracker(const Settings &settings) : m_settings(settings) {}

    const Settings &settings() const { return m_settings; }

    // Starts from the confirmed position (x, y) on an 8-bit grey picture.
    // Returns true on failure with the reason in *error: the position
    // outside the picture or too close to its edge for the patch, "the
    // picture is blank" or "nothing stands out at X,Y" (X,Y as given).
    bool start(const cv::Mat &grey, double x, double y, QString *error = nullptr);
    // Finds the tip on the next picture; `others` are the positions of other
    // tips known on this picture (other plants), each a rival once within
    // reach(). On Ok the tracker moves there; on anything else it stays where
    // it was.
    TrackResult track(const cv::Mat &grey, const std::vector<cv::Point2d> &others = {});

    bool isStarted() const { return !m_anchor.empty(); }
    double x() const { return m_x; }
    double y() const { return m_y; }
    // Radius around the predicted position within which the next match is
    // looked for, and another tip is a rival (set by start()).
    double reach() const { return m_search; }

    // True when nothing in the picture stands out from its noise: lamp off,
    // covered lens, a black or uniform frame.
    static bool isBlank(const cv::Mat &grey);

private:
    // How a place of the smoothed search area stands out: its core's mean
    // less the background of the ring around it (0 when it lies too close
    // to the area's edge).
    double contrastAt(cv::Point2d centre) const;
    // Share of the ring of coverReach pixels around the tip at `centre` (of
    // `contrast` there) that changed since the last frame by coverLevel of
    // the tip's contrast: what comes close to the tip (a leaf, a twin) and
    // was not there before.
    double changedNear(cv::Point2d centre, double contrast);
    // The background of the ring around `centre`: the quarter of it least
    // like the tip (`core`: the side of the tip when the start has not
    // set it yet).
    double ringBackground(cv::Point2d centre, double core) const;
    void rebuildTemplate();
    void turnedAnchor(double degrees, cv::Mat &out) const;
    bool tooCloseToEdge(double x, double y, int width, int height) const;
    TrackStatus lost(const cv::Mat &grey) const;

    Settings m_settings;
    cv::Mat m_anchor; // first patch, wide enough to be turned, float
    cv::Mat m_turned; // the first patch turned by m_angle, normalised (zero mean, unit spread)
    cv::Mat m_small;
    cv::Mat m_anchorMap;
    double m_angle = 0; // degrees the tip turned since the first patch
    cv::Mat m_learnt;   // running mean of confident patches, normalised
    cv::Mat m_template; // what is matched: anchor and learnt mixed, normalised
    cv::Mat m_roi;      // work buffers, reused
    cv::Mat m_result;
    cv::Mat m_dilated;
    cv::Mat m_patch;
    cv::Mat m_smooth;
    cv::Mat m_last;                // m_roi of the last tracked frame (or the start)
    cv::Rect m_lastArea;           // of the picture held in m_last
    cv::Point2d m_lastAt;          // the tip's position there, picture pixels
    double m_lastContrast = 0;     // the tip's contrast there
    std::vector<cv::Point> m_core; // offsets of the tip's core
    std::vector<cv::Point> m_ring; // ... of the ring of background just around it
    std::vector<cv::Point> m_near; // ... of the ring watched for anything coming close
    mutable std::vector<float> m_values;
    int m_width = 0;
    int m_height = 0;
    double m_x = 0;
    double m_y = 0;
    double m_vx = 0;
    double m_vy = 0;
    double m_usualScore = -1;  // running mean of confident scores; -1 before the first
    double m_usualChanged = 0; // running mean of changedNear() on confident frames
    double m_noise = 0;        // of the pictures around the tip, grey levels
    double m_contrast = 0;     // of the tip at the start, signed
    double m_tip = 3;          // radius of the tip's blob
    int m_lobeRadius = 3;      // radius of the main correlation peak of the tip with itself
    int m_radius = 5;          // of the template in use
    int m_search = 16;         // radius of the search window in use
    cv::Rect m_area;           // of the picture held in m_roi
    cv::Mat m_window;          // weights of the template's pixels: 1 on the tip, falling off outside
};
