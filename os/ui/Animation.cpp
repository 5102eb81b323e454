#include "os/ui/Animation.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/AnimationRecording.h"
#include "os/ui/View.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// About one step per screen refresh.
constexpr std::chrono::nanoseconds kStepInterval {16'666'667};

enum class Property { Frame, Alpha, Center, Transform, BackgroundColor };

// The value of whichever property it is.
struct Value {
    Rect frame;
    double alpha = 0;
    Point center;
    AffineTransform transform;
    Color color;
};

// How a track moves from its start to its end.
struct Timing {
    double delay = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    std::optional<SpringParameters> spring;
};

// One animate call: its completion waits for all of its properties.
struct Group {
    std::function<void(bool)> completion;
    int running = 0;
    // Some property ran to its end (rather than being taken over).
    bool finished = false;
};

// One property of one view moving from one value to another.
struct Track {
    uint64_t id = 0;
    std::weak_ptr<View> view;
    Property property = Property::Frame;
    Value from;
    Value to;
    // When the change starts, after the delay.
    SteadyTime start;
    Timing timing;
    // The start value is taken when the delay is over.
    bool started = false;
    std::shared_ptr<Group> group;
};

// The values set while one animate call's changes run.
struct Recording {
    std::vector<Track> tracks;
};

double mix(double a, double b, double p)
{
    return a + (b - a) * p;
}

double timingProgress(const Timing& timing, double t)
{
    if (timing.spring) {
        // The velocity is given per second; the spring runs in the
        // animation's own time, where the duration counts 1.
        SpringParameters spring = *timing.spring;
        spring.initialVelocity *= timing.duration;
        return springProgress(spring, t);
    }
    return curveProgress(timing.curve, t);
}

Value interpolate(Property property, const Value& from, const Value& to, double p)
{
    Value value;
    switch (property) {
    case Property::Alpha:
        // A spring may overshoot; an alpha stays within its range.
        value.alpha = std::clamp(mix(from.alpha, to.alpha, p), 0.0, 1.0);
        break;
    case Property::Frame:
        value.frame = Rect(mix(from.frame.minX(), to.frame.minX(), p), mix(from.frame.minY(), to.frame.minY(), p),
            std::max(0.0, mix(from.frame.width(), to.frame.width(), p)),
            std::max(0.0, mix(from.frame.height(), to.frame.height(), p)));
        break;
    case Property::Center:
        value.center = { mix(from.center.x, to.center.x, p), mix(from.center.y, to.center.y, p) };
        break;
    case Property::Transform: {
        const AffineTransform& a = from.transform;
        const AffineTransform& b = to.transform;
        value.transform = { mix(a.a, b.a, p), mix(a.b, b.b, p), mix(a.c, b.c, p), mix(a.d, b.d, p),
            mix(a.tx, b.tx, p), mix(a.ty, b.ty, p) };
        break;
    }
    case Property::BackgroundColor: {
        const Color& a = from.color;
        const Color& b = to.color;
        value.color = Color::rgba(std::clamp(mix(a.red, b.red, p), 0.0, 1.0), std::clamp(mix(a.green, b.green, p), 0.0, 1.0),
            std::clamp(mix(a.blue, b.blue, p), 0.0, 1.0), std::clamp(mix(a.alpha, b.alpha, p), 0.0, 1.0));
        break;
    }
    }
    return value;
}

Value currentValue(const View& view, Property property)
{
    Value value;
    switch (property) {
    case Property::Alpha:
        value.alpha = view.alpha();
        break;
    case Property::Frame:
        value.frame = view.frame();
        break;
    case Property::Center:
        value.center = view.center();
        break;
    case Property::Transform:
        value.transform = view.transform();
        break;
    case Property::BackgroundColor:
        value.color = view.backgroundColor();
        break;
    }
    return value;
}

// The running animations and the open recordings, on the main thread. One
// repeating timer on the main run loop steps every running track while there
// are any.
class Animator {
public:
    static Animator& shared()
    {
        static Animator animator;
        return animator;
    }

    // A null recording stands for changes that apply at once (an animation of
    // no duration), even inside another animation's changes.
    void openRecording(Recording* recording) { m_recordings.push_back(recording); }
    void closeRecording() { m_recordings.pop_back(); }

    bool willSet(View& view, Property property, const Value& value);
    bool isRunning() const { return !m_tracks.empty(); }
    void start(Recording& recording, const Timing& timing, std::shared_ptr<Group> group);

private:
    static bool isTrackOf(const Track& track, const View& view, Property property)
    {
        return track.property == property && track.view.lock().get() == &view;
    }
    void takeOver(const View& view, Property property);
    // Counts a track of the group as done and runs the completion once the
    // last one is.
    static void trackEnded(const std::shared_ptr<Group>& group, bool finished, bool runNow);
    void step();
    void apply(View& view, Property property, const Value& value);

    std::vector<Recording*> m_recordings;
    std::vector<Track> m_tracks;
    std::shared_ptr<foundation::Timer> m_timer;
    uint64_t m_nextId = 1;
    // The property whose step is being applied, which passes as a plain set.
    const View* m_applyingView = nullptr;
    Property m_applyingProperty = Property::Frame;
};

bool Animator::willSet(View& view, Property property, const Value& value)
{
    if (m_applyingView == &view && m_applyingProperty == property)
        return false;
    Recording* recording = m_recordings.empty() ? nullptr : m_recordings.back();
    if (!recording) {
        takeOver(view, property);
        return false;
    }
    // A view that no shared pointer owns yet (one being constructed) cannot
    // be followed over time, so its values apply at once.
    std::shared_ptr<View> owned = view.weak_from_this().lock();
    if (!owned)
        return false;
    auto same = std::find_if(recording->tracks.begin(), recording->tracks.end(),
        [&](const Track& track) { return isTrackOf(track, view, property); });
    if (same != recording->tracks.end()) {
        same->to = value;
        return true;
    }
    Track track;
    track.view = owned;
    track.property = property;
    track.to = value;
    recording->tracks.push_back(std::move(track));
    return true;
}

void Animator::start(Recording& recording, const Timing& timing, std::shared_ptr<Group> group)
{
    const SteadyTime now = foundation::clock().now();
    const auto delay = std::chrono::duration_cast<SteadyTime::duration>(std::chrono::duration<double>(timing.delay));
    for (Track& track : recording.tracks) {
        std::shared_ptr<View> view = track.view.lock();
        if (!view)
            continue;
        // The new animation starts where the older one of the property left
        // the view, and the older one ends.
        takeOver(*view, track.property);
        track.id = m_nextId++;
        track.from = currentValue(*view, track.property);
        track.start = now + delay;
        track.started = timing.delay <= 0;
        track.timing = timing;
        track.group = group;
        ++group->running;
        m_tracks.push_back(std::move(track));
    }
    if (group->running == 0) {
        // Nothing to move: done at once.
        group->running = 1;
        trackEnded(group, true, false);
        return;
    }
    if (!m_timer) {
        m_timer = foundation::RunLoop::main().scheduleTimer(kStepInterval, foundation::TimerRepeat::Repeating,
            [this](foundation::Timer&) { step(); });
    }
}

void Animator::takeOver(const View& view, Property property)
{
    if (m_tracks.empty())
        return;
    auto it = std::find_if(m_tracks.begin(), m_tracks.end(),
        [&](const Track& track) { return isTrackOf(track, view, property); });
    if (it == m_tracks.end())
        return;
    std::shared_ptr<Group> group = std::move(it->group);
    m_tracks.erase(it);
    // The take-over happens inside someone's setter, so the completion waits
    // for the next turn of the run loop rather than running in the middle.
    trackEnded(group, false, false);
}

void Animator::trackEnded(const std::shared_ptr<Group>& group, bool finished, bool runNow)
{
    group->finished = group->finished || finished;
    if (--group->running > 0 || !group->completion)
        return;
    std::function<void(bool)> completion = std::move(group->completion);
    const bool result = group->finished;
    if (runNow)
        completion(result);
    else
        foundation::RunLoop::main().post([completion = std::move(completion), result] { completion(result); });
}

void Animator::step()
{
    const SteadyTime now = foundation::clock().now();
    // A step may set other properties or start animations (a view's setFrame
    // lays out its subviews), which changes the list; so the tracks are
    // visited by id and looked up again each time.
    std::vector<uint64_t> ids;
    for (const Track& track : m_tracks)
        ids.push_back(track.id);
    for (uint64_t id : ids) {
        auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [id](const Track& track) { return track.id == id; });
        if (it == m_tracks.end())
            continue;
        std::shared_ptr<View> view = it->view.lock();
        if (!view) {
            // The view went away before its animation ended.
            std::shared_ptr<Group> group = std::move(it->group);
            m_tracks.erase(it);
            trackEnded(group, false, true);
            continue;
        }
        const double elapsed = std::chrono::duration<double>(now - it->start).count();
        if (elapsed < 0)
            continue; // Still in its delay.
        if (!it->started) {
            // A delayed change starts from where the view is when its delay
            // ends.
            it->started = true;
            it->from = currentValue(*view, it->property);
        }
        const double duration = it->timing.duration;
        const double t = duration > 0 ? std::clamp(elapsed / duration, 0.0, 1.0) : 1.0;
        const Property property = it->property;
        if (t < 1) {
            apply(*view, property, interpolate(property, it->from, it->to, timingProgress(it->timing, t)));
            continue;
        }
        const Value last = it->to;
        std::shared_ptr<Group> group = std::move(it->group);
        m_tracks.erase(it);
        apply(*view, property, last);
        trackEnded(group, true, true);
    }
    if (m_tracks.empty() && m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
}

void Animator::apply(View& view, Property property, const Value& value)
{
    const View* outerView = m_applyingView;
    const Property outerProperty = m_applyingProperty;
    m_applyingView = &view;
    m_applyingProperty = property;
    switch (property) {
    case Property::Alpha:
        view.setAlpha(value.alpha);
        break;
    case Property::Frame:
        view.setFrame(value.frame);
        break;
    case Property::Center:
        view.setCenter(value.center);
        break;
    case Property::Transform:
        view.setTransform(value.transform);
        break;
    case Property::BackgroundColor:
        view.setBackgroundColor(value.color);
        break;
    }
    m_applyingView = outerView;
    m_applyingProperty = outerProperty;
}

} // namespace

// The Bézier is solved for x by bisection.
bool hasRunningAnimations()
{
    return Animator::shared().isRunning();
}

double curveProgress(AnimationCurve curve, double t)
{
    if (curve == AnimationCurve::Linear || t <= 0 || t >= 1)
        return std::clamp(t, 0.0, 1.0);
    const auto bezier = [](double s, double p1, double p2) {
        const double r = 1 - s;
        return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
    };
    const double firstX = curve == AnimationCurve::EaseOut ? 0 : 0.42;
    double low = 0, high = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (low + high) / 2;
        if (bezier(s, firstX, 0.58) < t)
            low = s;
        else
            high = s;
    }
    return bezier(s, 0, 1);
}

void animate(double duration, const std::function<void()>& changes, std::function<void(bool finished)> completion,
    AnimationCurve curve)
{
    AnimationOptions options;
    options.curve = curve;
    animate(duration, options, changes, std::move(completion));
}

void animate(double duration, const AnimationOptions& options, const std::function<void()>& changes,
    std::function<void(bool finished)> completion)
{
    Animator& animator = Animator::shared();
    const double delay = std::isfinite(options.delay) ? options.delay : 0;
    if (!(duration > 0) && !(delay > 0)) {
        // Applied at once, as plain sets.
        animator.openRecording(nullptr);
        if (changes)
            changes();
        animator.closeRecording();
        if (completion)
            foundation::RunLoop::main().post([completion = std::move(completion)] { completion(true); });
        return;
    }
    Recording recording;
    animator.openRecording(&recording);
    if (changes)
        changes();
    animator.closeRecording();
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    Timing timing;
    timing.delay = std::max(delay, 0.0);
    timing.duration = duration > 0 && std::isfinite(duration) ? duration : 0;
    timing.curve = options.curve;
    timing.spring = options.spring;
    animator.start(recording, timing, std::move(group));
}

double springProgress(const SpringParameters& spring, double t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // The spring runs in the animation's own time (the duration counts 1).
    // Its stiffness is chosen so that the motion has settled to a thousandth
    // of the distance by the end; what is left then is taken out evenly over
    // the run, so the value lands on 1 exactly at the end.
    const double zeta = std::isfinite(spring.dampingRatio) && spring.dampingRatio > 0.01 ? spring.dampingRatio : 0.01;
    // Beyond a hundred distances per unit of time a start is no gentler than
    // a jump; the limit keeps the motion's numbers finite.
    constexpr double kMaximumVelocity = 100;
    const double v0 = std::isfinite(spring.initialVelocity)
        ? std::clamp(spring.initialVelocity, -kMaximumVelocity, kMaximumVelocity)
        : 0;
    const double decay = std::log(1000.0);
    const auto position = [&](double s) {
        if (zeta >= 1) {
            const double w = decay;
            return 1 - std::exp(-w * s) * (1 + (w - v0) * s);
        }
        const double w = decay / zeta;
        const double wd = w * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w * s) * (std::cos(wd * s) + (zeta * w - v0) / wd * std::sin(wd * s));
    };
    return position(t) + (1 - position(1)) * t;
}

namespace animation_hooks {

bool willSetFrame(View& view, const Rect& frame)
{
    Value value;
    value.frame = frame;
    return Animator::shared().willSet(view, Property::Frame, value);
}

bool willSetAlpha(View& view, double alpha)
{
    Value value;
    value.alpha = alpha;
    return Animator::shared().willSet(view, Property::Alpha, value);
}

bool willSetCenter(View& view, Point center)
{
    Value value;
    value.center = center;
    return Animator::shared().willSet(view, Property::Center, value);
}

bool willSetTransform(View& view, const AffineTransform& transform)
{
    Value value;
    value.transform = transform;
    return Animator::shared().willSet(view, Property::Transform, value);
}

bool willSetBackgroundColor(View& view, const Color& color)
{
    Value value;
    value.color = color;
    return Animator::shared().willSet(view, Property::BackgroundColor, value);
}

} // namespace animation_hooks

} // namespace ui
