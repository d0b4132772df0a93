// A ball drawn as a wireframe globe: 30 meridians of 16 points each from pole to pole, joined by
// 14 latitude circles, turning with the ball.
//   point[i][j] = rotation · Qi · Qj · (0, 0, 0.95·radius) + center,
//   Qi a turn of 12°·i about Z, Qj a turn of 12°·j about X.
// A point is visible when it lies inside the frustum and its sight line to the camera clears a
// sphere of 0.9·radius about the centre. A line is drawn whole when both its ends are visible,
// never cut at the frustum's edge; for each point, its meridian step comes before its latitude step.
// The host is asked to project each point at most once, when the first drawn line needs it (a line's
// start before its end).
#pragma once
#include <bit>

#include "overlay/Frustum.h"
#include "overlay/Sphere.h"
#include "travenor/CanvasWrapper.h"

namespace overlay {

inline constexpr int kMeridians = 30;
inline constexpr int kPointsPerMeridian = 16;
inline constexpr int kOutlinePoints = kMeridians * kPointsPerMeridian;

Vector OutlinePoint(const Sphere& sphere, int meridian, int point);  // point[meridian][point] above

// One call's points, meridian by meridian (point n is point[n / 16][n % 16]), each point's x and y
// side by side as a projection takes them, and which of them show.
struct SeenOutline {
    alignas(16) float xy[kOutlinePoints][2];
    alignas(16) float z[kOutlinePoints];
    unsigned visible[kMeridians];  // bit j of visible[m]: point j of meridian m shows

    Vector at(int n) const { return {xy[n][0], xy[n][1], z[n]}; }
};

// Whether a ball has an outline to draw at all. Not when it is somewhere not finite, or of no finite
// size or turn: every point would be not-a-number, and such points pass every frustum test. Nor when
// its points may lie beyond 1e30 of the origin, a billion billion arenas away: there the frustum's
// dot products overflow float, and a point of infinite or not-a-number products passes as well.
[[nodiscard]] bool HasOutline(const Sphere& sphere);

// Works out every point and whether it shows; false when none does.
[[nodiscard]] bool SeeOutline(const Sphere& sphere, const Frustum& frustum, Vector viewPoint, SeenOutline& seen);

// The lines between shown points, on any canvas that projects and draws as the host's does.
// Each point is projected the first time a drawn line needs it (a line's start before its end).
// Which points are already projected follows from the walk's order, so it is kept in bits: point
// l of meridian k is needed by its own steps, as the end of step l − 1 along its meridian, and as
// the end of the previous meridian's latitude step l; only meridian 0's points come up again, as
// the ends of the last meridian's latitude steps.
template <class Canvas> void DrawSeenLines(const SeenOutline& seen, Canvas& canvas) {
    // Where each point went on the canvas, left unset until it is projected: an array of Vector2F
    // would first be set to zero, every point of it, on every call.
    struct Position {
        float x, y;
    } at[kOutlinePoints];
    auto project = [&](int n) {
        const Vector2F position = canvas.ProjectF(seen.at(n));
        at[n] = std::bit_cast<Position>(position);
        return position;
    };
    auto draw = [&](int a, int b) { canvas.DrawLine(std::bit_cast<Vector2F>(at[a]), std::bit_cast<Vector2F>(at[b])); };
    // Bit l of alongMeridian: points l and l + 1 of meridian k both show; of acrossToNext: point l
    // shows on meridian k and on the next (the poles, l = 0 and l = 15, start no latitude step).
    constexpr unsigned kSteps = (1u << (kPointsPerMeridian - 1)) - 1;  // l = 0 … 14
    unsigned fromPrevious = 0;        // this meridian's points the previous one's latitude steps projected
    unsigned firstMeridianKnown = 0;  // meridian 0's points projected while walking it
    for (int k = 0; k < kMeridians; ++k) {
        const int next = (k + 1) % kMeridians;
        const unsigned alongMeridian = seen.visible[k] & (seen.visible[k] >> 1) & kSteps;
        const unsigned acrossToNext = seen.visible[k] & seen.visible[next] & kSteps & ~1u;
        const unsigned startsKnown = fromPrevious | alongMeridian << 1;
        const unsigned acrossKnown = next == 0 ? firstMeridianKnown : 0;
        // Inside the visible patch a step usually draws both its lines and projects only the next
        // meridian's point: one test settles such a step.
        const unsigned usual = alongMeridian & acrossToNext & ~acrossKnown & startsKnown & fromPrevious >> 1;
        const int toNext = (next - k) * kPointsPerMeridian;
        for (unsigned starts = alongMeridian | acrossToNext; starts != 0; starts &= starts - 1) {
            const int l = std::countr_zero(starts);
            const int a = k * kPointsPerMeridian + l;
            if (usual >> l & 1) {
                draw(a, a + 1);
                const Vector2F across = project(a + toNext);
                canvas.DrawLine(std::bit_cast<Vector2F>(at[a]), across);
                continue;
            }
            if (!(startsKnown >> l & 1)) project(a);
            if (alongMeridian >> l & 1) {
                if (!(fromPrevious >> (l + 1) & 1)) project(a + 1);
                draw(a, a + 1);
            }
            if (acrossToNext >> l & 1) {
                if (!(acrossKnown >> l & 1)) project(a + toNext);
                draw(a, a + toNext);
            }
        }
        if (k == 0) firstMeridianKnown = alongMeridian | acrossToNext | alongMeridian << 1;
        fromPrevious = acrossToNext;
    }
}

template <class Canvas>
void DrawSphereOutlineOn(const Sphere& sphere, Canvas& canvas, const Frustum& frustum, Vector viewPoint) {
    SeenOutline seen;
    if (SeeOutline(sphere, frustum, viewPoint, seen)) DrawSeenLines(seen, canvas);
}

// DrawSphereOutlineOn the host's canvas.
void DrawSphereOutline(Sphere sphere, CanvasWrapper canvas, const Frustum& frustum, Vector viewPoint);

}  // namespace overlay
