#pragma once

#include <QString>

#include <opencv2/core/mat.hpp>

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
// A frame is confident when the best match is good, not much worse than the
// matches so far, and clearly better than any other peak in the search
// window. track() never moves the tracker on a frame that is not confident:
// the caller stops and the last good position remains.
//
// No thread of its own and no Qt objects: a worker thread may own one.
// start() turns OpenCV's own worker threads off (cv::setNumThreads(0)).
class TipTracker
{
public:
    struct Settings
    {
        int patchRadius = 20;            // largest template: (2r+1) pixels square, fitted to the tip
        int searchRadius = 16;           // pixels around the predicted position
        double blurSigma = 1.0;          // smoothing against sensor noise
        double minScore = 0.65;          // below: LowMatch
        double maxDrop = 0.12;           // below the usual score by this much: LowMatch
        double ambiguityMargin = 0.12;   // a second peak this close to the best: Ambiguous
        double distractorContrast = 0.5; // only peaks with this share of the tip's contrast count
        double learnRate = 0.05;         // share of a new patch in the learnt template
        double learnAbove = 0.8;         // only matches this good teach the template
        double anchorWeight = 0.35;      // share of the confirmed first patch in the template
        double blankLevel = 2.5;         // grey-level spread under which a picture is blank
        double windowFall = 1.0;         // pixels over which the template's weight falls outside the tip
        double turnStep = 4.0;           // the first patch is tried turned this many degrees either way
        double anchorSlack = 0.1; // the turned first patch places the tip when it matches this nearly as well
    };

    TipTracker() = default;
    explicit TipTracker(const Settings &settings) : m_settings(settings) {}

    const Settings &settings() const { return m_settings; }

    // Starts from the confirmed position (x, y) on an 8-bit grey picture.
    // Returns true on failure (a blank picture, the position outside the
    // picture or too close to its edge for the patch) with the reason in *error.
    bool start(const cv::Mat &grey, double x, double y, QString *error = nullptr);
    // Finds the tip on the next picture. On Ok the tracker moves there; on
    // anything else it stays where it was.
    TrackResult track(const cv::Mat &grey);

    bool isStarted() const { return !m_anchor.empty(); }
    double x() const { return m_x; }
    double y() const { return m_y; }

    // The grey-level spread of a picture's coarse content (blocks of pixels
    // averaged), which tells a blank picture from a noisy one.
    static double spread(const cv::Mat &grey);

private:
    void rebuildTemplate();
    void turnedAnchor(double degrees, cv::Mat &out) const;
    // Weighted spread of the search area under the template placed at `at`.
    double contrastAt(cv::Point at) const;
    bool tooCloseToEdge(double x, double y, int width, int height) const;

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
    int m_width = 0;
    int m_height = 0;
    double m_x = 0;
    double m_y = 0;
    double m_vx = 0;
    double m_vy = 0;
    double m_usualScore = -1; // running mean of confident scores; -1 before the first
    int m_lobeRadius = 3;     // radius of the main correlation peak of the tip with itself
    int m_radius = 5;         // of the template in use
    int m_search = 16;        // radius of the search window in use
    cv::Mat m_window;         // weights of the template's pixels: 1 on the tip, falling off outside
};
