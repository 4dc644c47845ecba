/*
 * Gathers UI triangles into one vertex list and cuts it into runs that can each be drawn in one
 * call. Shapes go straight into the list while texts wait aside, and closing a batch writes its
 * shapes first and the waiting glyphs after them. Finish must come last, or the open batch has no
 * runs.
 */
#include "frontend/ui_runs.h"

#include <algorithm>

namespace frontend {

void UiRuns::Clear() {
  vertices_.clear();
  runs_.clear();
  shapes_from_ = 0;
  waiting_.clear();
  waiting_boxes_.clear();
}

UiRuns::Box UiRuns::Bounds(const UiVertex* v, int count) {
  Box b{v[0].x, v[0].y, v[0].x, v[0].y};
  for (int i = 1; i < count; ++i) {
    b.x0 = std::min(b.x0, v[i].x), b.x1 = std::max(b.x1, v[i].x);
    b.y0 = std::min(b.y0, v[i].y), b.y1 = std::max(b.y1, v[i].y);
  }
  return b;
}

void UiRuns::AddShape(const UiVertex* v, int count) {
  if (count <= 0) return;
  const Box s = Bounds(v, count);
  // The comparisons are strict, so a shape that only touches a text's edge does not split the
  // batch.
  for (const Box& t : waiting_boxes_)
    if (t.x0 < s.x1 && s.x0 < t.x1 && t.y0 < s.y1 && s.y0 < t.y1) {
      Close();
      break;
    }
  vertices_.insert(vertices_.end(), v, v + count);
}

void UiRuns::AddText(const UiVertex* v, int count) {
  if (count <= 0) return;
  waiting_.insert(waiting_.end(), v, v + count);
  waiting_boxes_.push_back(Bounds(v, count));
}

void UiRuns::AddPicture(const UiVertex* v, int count, int picture) {
  if (count <= 0) return;
  Close();
  runs_.push_back({static_cast<int>(vertices_.size()), count, true, picture});
  vertices_.insert(vertices_.end(), v, v + count);
  shapes_from_ = static_cast<int>(vertices_.size());
}

void UiRuns::Finish() {
  Close();
}

void UiRuns::Close() {
  const int end = static_cast<int>(vertices_.size());
  // With 12 shape vertices and 6 waiting, the runs are 0 to 11 and 12 to 17.
  if (end > shapes_from_) runs_.push_back({shapes_from_, end - shapes_from_, false});
  if (!waiting_.empty()) {
    runs_.push_back({end, static_cast<int>(waiting_.size()), true});
    vertices_.insert(vertices_.end(), waiting_.begin(), waiting_.end());
  }
  waiting_.clear();
  waiting_boxes_.clear();
  shapes_from_ = static_cast<int>(vertices_.size());
}

}  // namespace frontend
