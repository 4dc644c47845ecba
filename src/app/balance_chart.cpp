// The balance run's chart: four panels over game time (coins, levels, the crew, the work done)
// as an SVG file, with purchases, finished buildings and collected earnings while away marked,
// and the run's summary under the title. Plain SVG 1.1, no script.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/simulate.h"

namespace app {

namespace {

// Reads each source character once, so the ampersand of an inserted entity is not escaped again:
// "a<b" becomes "a&lt;b". The double quote is covered because some results go inside quoted
// attributes.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One decimal is enough for a position in pixels and keeps the point lists short: 12.345 is
// written as 12.3.
std::string Px(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Axis labels: 1500 as "1.5K", powers of ten beyond billions as "1e12".
std::string Short(double v) {
  // The size is chosen by absolute value and the signed value is printed, so -1500 gives "-1.5K".
  // The tests run from the largest unit down, and the first that fits wins.
  const double a = std::fabs(v);
  char buf[32];
  if (a >= 1e12)
    std::snprintf(buf, sizeof buf, "%.3g", v);
  else if (a >= 1e9)
    std::snprintf(buf, sizeof buf, "%gB", v / 1e9);
  else if (a >= 1e6)
    std::snprintf(buf, sizeof buf, "%gM", v / 1e6);
  else if (a >= 1e3)
    std::snprintf(buf, sizeof buf, "%gK", v / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Rounds range / ticks up to 1, 2, 5 or 10 times a power of ten. A range of 1300 in 5 ticks gives
// raw 260 and mag 100, so the step is 500. The range must be above zero, since its logarithm is
// taken.
double NiceStep(double range, int ticks) {
  const double raw = range / ticks;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * mag >= raw) return m * mag;
  // Reached only if floating-point rounding leaves 10 * mag a little below raw.
  return 10 * mag;
}

// The values match the run's samples by index. A NaN is allowed and makes a gap in the curve.
struct Series {
  std::string name;
  std::string colour;
  bool dashed = false;
  std::vector<double> values;  // one per sample
};

// Places one event on a panel: the time gives x, and the value is read on the panel's own scale.
struct Marker {
  double seconds;
  double value;
  std::string colour;
};

// Plain data for one plot; SvgChart does the scaling and drawing. The curves and `markers` set the
// value range. The `away` squares do not, so one beyond the range is drawn at the edge.
struct Panel {
  std::string id;
  std::string title;
  bool log_scale = false;
  std::vector<Series> series;
  std::vector<Marker> markers;                        // dots on the curves
  std::vector<std::pair<double, std::string>> rules;  // labelled vertical lines
  std::string rules_are = "building finished";        // what the legend calls them
  std::vector<Marker> ticks;  // short strokes along the bottom edge (value unused)
  std::vector<Marker> away;   // earnings while away collected (squares on the curves)
};

Panel MakePanel(std::string id, std::string title, bool log_scale) {
  Panel p;
  p.id = std::move(id);
  p.title = std::move(title);
  p.log_scale = log_scale;
  return p;
}

// The price curves, level curves and purchase marks share these, so an upgrade keeps its colour
// from panel to panel.
constexpr const char* kSpeedColour = "#1f77b4";
constexpr const char* kDiggerColour = "#ff7f0e";
constexpr const char* kEarningColour = "#2ca02c";
constexpr const char* kAwayColour = "#e377c2";

// Writes the panels one below another on a shared time axis. It holds references to the run and
// the stream, so both must outlive it.
class SvgChart {
 public:
  // The time axis ends at the last sample or the end of the last absence, whichever is later. With
  // samples up to 3000 s and an absence ending at 3600 s, it ends at 3600 s.
  SvgChart(const BalanceRun& run, std::ostream& out) : run_(run), out_(out) {
    for (const BalanceSample& s : run.samples) end_ = std::max(end_, s.day_seconds);
    for (const auto& absence : run.absences) end_ = std::max(end_, absence.second);
    // A run without samples or absences falls back on its planned length, then on one minute. X
    // divides by this value, so it must not stay zero.
    if (end_ <= 0) end_ = run.hours * 3600;
    if (end_ <= 0) end_ = 60;
  }

  // `more`: a second line under the subtitle, when there is one.
  void Write(const std::vector<Panel>& panels, const std::string& subtitle,
             const std::string& more = {}) {
    // The optional second line pushes the panels down by 18 pixels. The same `top` goes into the
    // height, so the last panel still fits.
    const double top = more.empty() ? kTop : kTop + 18;
    // Four panels without the extra line take 80 + 4 * (190 + 46) + 30 = 1054 pixels.
    const double height = top + panels.size() * (kPanelH + kGap) + 30;
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
         << Px(height) << "\" viewBox=\"0 0 " << kWidth << " " << Px(height)
         << "\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"12\">\n"
         << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
         << "<text x=\"" << kLeft << "\" y=\"28\" font-size=\"18\" font-weight=\"bold\">"
         << Escape(Title()) << "</text>\n"
         << "<text x=\"" << kLeft << "\" y=\"50\" fill=\"#333\">" << Escape(subtitle)
         << "</text>\n";
    if (!more.empty())
      out_ << "<text x=\"" << kLeft << "\" y=\"68\" fill=\"#333\">" << Escape(more) << "</text>\n";
    double y = top;
    for (size_t i = 0; i < panels.size(); ++i) {
      // Only the bottom panel is told to write the name of the time axis.
      WritePanel(panels[i], y, i + 1 == panels.size());
      y += kPanelH + kGap;
    }
    out_ << "</svg>\n";
  }

 private:
  static constexpr double kWidth = 1200;
  static constexpr double kLeft = 80;
  static constexpr double kRight = 230;  // room for the legends
  static constexpr double kTop = 80;
  static constexpr double kPanelH = 190;
  // Holds the time labels, 14 pixels below a panel, and the next panel's title, 8 pixels above its
  // top.
  static constexpr double kGap = 46;

  // Any bot mode other than claim and founder is titled "greedy".
  std::string Title() const {
    const char* bot = run_.bot == BotMode::kClaim     ? "claim"
                      : run_.bot == BotMode::kFounder ? "founder"
                                                      : "greedy";
    // snprintf cuts a longer title off at the buffer's size. The strings made by Span live until
    // the call ends, so their c_str pointers stay valid for it.
    char buf[200];
    if (Sessions())
      std::snprintf(buf, sizeof buf,
                    "Dig Site balance run: %g h of the day in sessions of %s play and %s away, %s "
                    "bot",
                    run_.hours, Span(run_.session_play_seconds).c_str(),
                    Span(run_.session_away_seconds).c_str(), bot);
    else
      std::snprintf(buf, sizeof buf, "Dig Site balance run: %g h of game time, %s bot", run_.hours,
                    bot);
    return buf;
  }

  // A play length above zero marks a run split into sessions. It changes the title and the name of
  // the time axis.
  bool Sessions() const { return run_.session_play_seconds > 0; }
  // "90 s", "20 min", "3 h", "1.5 h".
  static std::string Span(double seconds) {
    char buf[40];
    if (seconds >= 3600)
      std::snprintf(buf, sizeof buf, "%g h", seconds / 3600);
    else if (seconds >= 60)
      std::snprintf(buf, sizeof buf, "%g min", seconds / 60);
    else
      std::snprintf(buf, sizeof buf, "%g s", seconds);
    return buf;
  }

  // 1200 - 80 - 230 leaves 890 pixels for the plot. A moment halfway through the run then lies at
  // x = 80 + 445 = 525.
  double PlotW() const { return kWidth - kLeft - kRight; }
  double X(double seconds) const { return kLeft + seconds / end_ * PlotW(); }

  // SVG paints in document order, so the order of writing is the layering: background, absences,
  // grid, rules, curves, then marks. Moving a step changes what covers what.
  void WritePanel(const Panel& p, double top, bool last) {
    // The value range over every curve of the panel.
    double lo = INFINITY, hi = -INFINITY;
    for (const Series& s : p.series)
      for (double v : s.values) {
        // Drawing skips the same values, so a gap, or a zero on a log scale, does not stretch the
        // range.
        if (!std::isfinite(v) || (p.log_scale && v <= 0)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    // Purchase prices count towards the range too, so a price above the curves still gets its true
    // height.
    for (const Marker& m : p.markers)
      if (std::isfinite(m.value) && (!p.log_scale || m.value > 0)) {
        lo = std::min(lo, m.value);
        hi = std::max(hi, m.value);
      }
    std::vector<double> ticks;
    if (p.log_scale) {
      // With nothing to plot, lo is still +infinity and hi -infinity. Both become 1, and the steps
      // below turn that into a scale from 1 to 10.
      if (!(lo <= hi)) lo = hi = 1;
      // The range is widened to whole powers of ten: values from 30 to 4500 give d0 = 1 and d1 =
      // 4, a scale from 10 to 10000.
      double d0 = std::floor(std::log10(lo)), d1 = std::ceil(std::log10(hi));
      // If all values are the same power of ten, both ends meet. One more decade keeps y_of from
      // dividing by zero.
      if (d1 <= d0) d1 = d0 + 1;
      lo = std::pow(10.0, d0);
      hi = std::pow(10.0, d1);
      // Keeps the scale to nine ticks at most. Over 20 decades, 20 / 8 rounds up to 3, so each
      // third power of ten gets a line.
      const int every = static_cast<int>(std::ceil((d1 - d0) / 8));
      for (double d = d0; d <= d1; d += every) ticks.push_back(std::pow(10.0, d));
    } else {
      // A linear panel starts at zero whatever its smallest value; anything negative is drawn on
      // the bottom edge.
      lo = 0;
      // Written as a negation so that it also catches the -infinity left by a panel without
      // values, besides curves that are all zero.
      if (!(hi > 0)) hi = 1;
      const double step = NiceStep(hi, 5);
      // The top is rounded up to a whole step: a highest value of 37 gives step 10 and a scale
      // that ends at 40.
      hi = std::ceil(hi / step) * step;
      // The extra half step keeps the top tick when repeated addition lands slightly above hi.
      for (double v = 0; v <= hi + step / 2; v += step) ticks.push_back(v);
    }
    auto y_of = [&](double v) {
      // The share of the scale's height, measured between logarithms on a log panel. On a scale
      // from 10 to 10000, the value 100 lies one third of the way up.
      const double f = p.log_scale
                           ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo))
                           : (v - lo) / (hi - lo);
      // SVG's y grows downwards, so the height is taken off the bottom edge. The clamp keeps
      // values outside the range on the panel's border.
      return top + kPanelH - std::clamp(f, 0.0, 1.0) * kPanelH;
    };

    out_ << "<g class=\"panel\" id=\"" << Escape(p.id) << "\">\n";
    out_ << "<text x=\"" << kLeft << "\" y=\"" << Px(top - 8) << "\" font-size=\"14\" "
         << "font-weight=\"bold\">" << Escape(p.title) << "</text>\n";
    out_ << "<rect x=\"" << kLeft << "\" y=\"" << Px(top) << "\" width=\"" << Px(PlotW())
         << "\" height=\"" << kPanelH << "\" fill=\"#fafafa\" stroke=\"#999\"/>\n";
    // The player away: grey bands where nothing is dug.
    for (const auto& [from, to] : run_.absences)
      out_ << "<rect class=\"away\" x=\"" << Px(X(from)) << "\" y=\"" << Px(top) << "\" width=\""
           << Px(X(to) - X(from)) << "\" height=\"" << kPanelH << "\" fill=\"#dcdce8\"/>\n";
    // The text's y is its baseline, so 4 pixels more centres the number on its line.
    for (double v : ticks) {
      const double y = y_of(v);
      out_ << "<line x1=\"" << kLeft << "\" y1=\"" << Px(y) << "\" x2=\"" << Px(kLeft + PlotW())
           << "\" y2=\"" << Px(y) << "\" stroke=\"#e2e2e2\"/>\n"
           << "<text x=\"" << kLeft - 6 << "\" y=\"" << Px(y + 4)
           << "\" text-anchor=\"end\" fill=\"#555\">" << Escape(Short(v)) << "</text>\n";
    }
    // Written before the rules and curves, so that the grid stays behind them.
    WriteTimeTicks(top, last);
    // Labels go in three staggered rows; one that would touch the last in its row is left out.
    double row_end[3] = {-1e9, -1e9, -1e9};
    int rule_no = 0;
    for (const auto& [seconds, rule_label] : p.rules) {
      const double x = X(seconds);
      // Rules whose label is left out are counted too, so the rows keep their turn.
      const int row = rule_no++ % 3;
      const double label_y = top + 11 + 12 * row;
      const bool labelled = x >= row_end[row];
      // The label's width is estimated at 6.5 pixels a character plus 8 of space. "B12" at x = 100
      // keeps its row taken up to 127.5. A label that is left out takes no space, and its line is
      // still drawn.
      if (labelled) row_end[row] = x + 8 + 6.5 * static_cast<double>(rule_label.size());
      out_ << "<line x1=\"" << Px(x) << "\" y1=\"" << Px(top) << "\" x2=\"" << Px(x) << "\" y2=\""
           << Px(top + kPanelH) << "\" stroke=\"#8c564b\" stroke-dasharray=\"3,3\"/>\n";
      if (labelled)
        out_ << "<text x=\"" << Px(x + 2) << "\" y=\"" << Px(label_y)
             << "\" font-size=\"10\" fill=\"#8c564b\">" << Escape(rule_label) << "</text>\n";
    }
    // Each curve uses this panel's y_of, so curves and marks share one scale.
    for (const Series& s : p.series) WriteCurve(s, p.log_scale, y_of);
    for (const Marker& m : p.markers) {
      // The same test as for the range: y_of cannot place a NaN, nor a zero on a log scale.
      if (!std::isfinite(m.value) || (p.log_scale && m.value <= 0)) continue;
      out_ << "<circle cx=\"" << Px(X(m.seconds)) << "\" cy=\"" << Px(y_of(m.value))
           << "\" r=\"3.2\" fill=\"" << m.colour << "\" stroke=\"white\" stroke-width=\"0.6\"/>\n";
    }
    // Written after the dots, so a square covers a purchase at the same spot.
    for (const Marker& m : p.away) {
      if (!std::isfinite(m.value) || (p.log_scale && m.value <= 0)) continue;
      out_ << "<rect x=\"" << Px(X(m.seconds) - 4) << "\" y=\"" << Px(y_of(m.value) - 4)
           << "\" width=\"8\" height=\"8\" fill=\"" << m.colour
           << "\" stroke=\"white\" stroke-width=\"0.6\"/>\n";
    }
    // These strokes stand on the bottom edge and use only the time, so their value needs no check
    // against the scale.
    for (const Marker& m : p.ticks) {
      const double x = X(m.seconds);
      out_ << "<line x1=\"" << Px(x) << "\" y1=\"" << Px(top + kPanelH - 9) << "\" x2=\"" << Px(x)
           << "\" y2=\"" << Px(top + kPanelH) << "\" stroke=\"" << m.colour
           << "\" stroke-width=\"1.2\"/>\n";
    }
    // The legend, beside the panel.
    double ly = top + 14;
    // 80 + 890 + 16 puts the legend at x = 986, inside the right margin.
    const double lx = kLeft + PlotW() + 16;
    for (const Series& s : p.series) {
      out_ << "<line x1=\"" << Px(lx) << "\" y1=\"" << Px(ly - 4) << "\" x2=\"" << Px(lx + 24)
           << "\" y2=\"" << Px(ly - 4) << "\" stroke=\"" << s.colour << "\" stroke-width=\"2\""
           << (s.dashed ? " stroke-dasharray=\"5,3\"" : "") << "/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">" << Escape(s.name)
           << "</text>\n";
      // `ly` is the text baseline of the next entry. Each entry moves it down by 18, so a kind of
      // mark missing from the panel leaves no blank row.
      ly += 18;
    }
    if (!p.markers.empty()) {
      out_ << "<circle cx=\"" << Px(lx + 12) << "\" cy=\"" << Px(ly - 4)
           << "\" r=\"3\" fill=\"#555\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly)
           << "\">purchase (price paid)</text>\n";
      ly += 18;
    }
    if (!p.ticks.empty()) {
      out_ << "<line x1=\"" << Px(lx + 12) << "\" y1=\"" << Px(ly - 9) << "\" x2=\"" << Px(lx + 12)
           << "\" y2=\"" << Px(ly) << "\" stroke=\"#555\" stroke-width=\"1.2\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">purchase</text>\n";
      ly += 18;
    }
    if (!p.away.empty()) {
      out_ << "<rect x=\"" << Px(lx + 8) << "\" y=\"" << Px(ly - 8)
           << "\" width=\"8\" height=\"8\" "
           << "fill=\"" << kAwayColour << "\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly)
           << "\">away earnings collected</text>\n";
      ly += 18;
    }
    if (!p.rules.empty()) {
      out_ << "<line x1=\"" << Px(lx) << "\" y1=\"" << Px(ly - 4) << "\" x2=\"" << Px(lx + 24)
           << "\" y2=\"" << Px(ly - 4) << "\" stroke=\"#8c564b\" stroke-dasharray=\"3,3\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">" << Escape(p.rules_are)
           << "</text>\n";
      ly += 18;
    }
    // Depends on the run and not on the panel, so the entry appears beside all panels or none. It
    // comes last, so `ly` need not move on.
    if (!run_.absences.empty())
      out_ << "<rect x=\"" << Px(lx) << "\" y=\"" << Px(ly - 10) << "\" width=\"24\" height=\"12\" "
           << "fill=\"#dcdce8\" stroke=\"#aaa\"/>\n"
           << "<text x=\"" << Px(lx + 30) << "\" y=\"" << Px(ly) << "\">player away</text>\n";
    out_ << "</g>\n";
  }

  // Runs longer than two hours are marked in hours, others in minutes. A 24-hour axis gives 24 /
  // 10 = 2.4, rounded up to a line each 5 hours; one of 90 minutes gets a line each 10 minutes.
  void WriteTimeTicks(double top, bool labels) {
    const bool hours = end_ > 2 * 3600;
    const double unit = hours ? 3600 : 60;
    const double step = NiceStep(end_ / unit, 10) * unit;
    // The small allowance keeps a tick that falls on the end of the axis when the added steps
    // round slightly past it.
    for (double t = 0; t <= end_ + step / 1000; t += step) {
      const double x = X(t);
      out_ << "<line x1=\"" << Px(x) << "\" y1=\"" << Px(top) << "\" x2=\"" << Px(x) << "\" y2=\""
           << Px(top + kPanelH) << "\" stroke=\"#eeeeee\"/>\n";
      out_ << "<text x=\"" << Px(x) << "\" y=\"" << Px(top + kPanelH + 14)
           << "\" text-anchor=\"middle\" fill=\"#555\" font-size=\"10\">" << Short(t / unit)
           << (hours ? " h" : " min") << "</text>\n";
    }
    if (labels)
      out_ << "<text x=\"" << Px(kLeft + PlotW() / 2) << "\" y=\"" << Px(top + kPanelH + 32)
           << "\" text-anchor=\"middle\">" << (Sessions() ? "time of day" : "game time")
           << "</text>\n";
  }

  template <class YOf>
  void WriteCurve(const Series& s, bool log_scale, YOf y_of) {
    // Values hold from one sample to the next: drawn as steps, broken where a value cannot show.
    std::string points;
    // Writes the points gathered so far as one polyline and empties the string, ready for the next
    // stretch.
    auto flush = [&] {
      if (points.empty()) return;
      out_ << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"1.6\""
           << (s.dashed ? " stroke-dasharray=\"5,3\"" : "") << " points=\"" << points << "\"/>\n";
      points.clear();
    };
    double last_y = 0;
    bool have = false;
    // Stops at the shorter of the two lists, since each value takes its time from the sample with
    // the same index.
    for (size_t i = 0; i < s.values.size() && i < run_.samples.size(); ++i) {
      const double v = s.values[i];
      if (!std::isfinite(v) || (log_scale && v <= 0)) {
        // Ends the current line. Clearing `have` lets the next usable value start a new one, with
        // no stroke across the gap.
        flush();
        have = false;
        continue;
      }
      const double x = X(run_.samples[i].day_seconds);
      const double y = y_of(v);
      // First runs level to the new time at the old height, then the next point goes straight up
      // or down. From (100, 50) to (110, 40) the points are 100,50 110,50 110,40.
      if (have) points += " " + Px(x) + "," + Px(last_y);
      points += (points.empty() ? "" : " ") + Px(x) + "," + Px(y);
      last_y = y;
      have = true;
    }
    // Writes the stretch still open when the samples run out.
    flush();
  }

  const BalanceRun& run_;
  std::ostream& out_;
  double end_ = 0;
};

// Calls `field` once for each sample, in order, which gives the matching indexes that WriteCurve
// needs.
template <class Field>
Series Curve(const BalanceRun& run, std::string name, const char* colour, Field field,
             bool dashed = false) {
  Series s{std::move(name), colour, dashed, {}};
  s.values.reserve(run.samples.size());
  for (const BalanceSample& sample : run.samples) s.values.push_back(field(sample));
  return s;
}

const char* UpgradeColour(Upgrade u) {
  switch (u) {
    case Upgrade::kSpeed:
      return kSpeedColour;
    case Upgrade::kDigger:
      return kDiggerColour;
    case Upgrade::kEarning:
      return kEarningColour;
  }
  // Reached only by a value outside the listed upgrades.
  return kSpeedColour;
}

// What earnings while away added: how often, how much, and their share of all income.
std::string AwayLine(const BalanceRun& run) {
  // An away event carries the coins collected in its `price` field.
  int collects = 0;
  double away = 0, work = 0;
  for (const BalanceEvent& e : run.events)
    if (e.kind == BalanceEvent::Kind::kAway) {
      ++collects;
      away += e.price;
    }
  // Reads the run's own samples, so the gaps cut into the plotted income curve do not lower this
  // sum. One NaN would spoil the total, hence the test.
  for (const BalanceSample& s : run.samples)
    if (std::isfinite(s.income)) work += s.income;
  char buf[160];
  // With 200 coins from absences and 800 from work the share is 20%. A run with no income shows 0%
  // instead of dividing by zero.
  std::snprintf(buf, sizeof buf, "away earnings: %d collected, %s coins (%.0f%% of all income)",
                collects, Short(away).c_str(), away + work > 0 ? 100 * away / (away + work) : 0.0);
  return buf;
}

}  // namespace

// Builds the panels from the samples, hands each event to the panels that show it, then lets
// SvgChart write the whole. The events must be sorted in before the panels are copied into the
// list.
void WriteBalanceSvg(const BalanceRun& run, std::ostream& out) {
  Panel coins = MakePanel(
      "coins", "Coins (log scale): balance, work income and the price of each upgrade", true);
  coins.series.push_back(Curve(run, "balance", "#222222", [](auto& s) { return s.balance; }));
  Series income = Curve(
      run, "income / min", "#7f7f7f", [](auto& s) { return s.income; }, true);
  // Nothing is dug while the player is away: the curve stops at each absence and takes up
  // again a minute after the return.
  for (const auto& [from, to] : run.absences)
    for (size_t i = 0; i < run.samples.size(); ++i)
      if (run.samples[i].day_seconds > from) {
        // A NaN at the first sample after the absence began breaks the curve there. One per
        // absence is enough, as WriteCurve starts a new line at the next usable value. This relies
        // on the samples being in time order.
        income.values[i] = NAN;
        break;
      }
  coins.series.push_back(std::move(income));
  coins.series.push_back(
      Curve(run, "speed price", kSpeedColour, [](auto& s) { return s.speed_price; }));
  coins.series.push_back(
      Curve(run, "digger price", kDiggerColour, [](auto& s) { return s.digger_price; }));
  coins.series.push_back(
      Curve(run, "earning price", kEarningColour, [](auto& s) { return s.earning_price; }));

  // On a log scale a zero cannot be drawn, so a curve that starts at zero appears only once its
  // value rises above it.
  Panel levels = MakePanel("levels", "Levels (log scale): level number and upgrade levels", true);
  levels.series.push_back(Curve(run, "level", "#9467bd", [](auto& s) { return s.level; }));
  levels.series.push_back(
      Curve(run, "speed level", kSpeedColour, [](auto& s) { return s.speed_lvl; }));
  levels.series.push_back(
      Curve(run, "digger level", kDiggerColour, [](auto& s) { return s.digger_lvl; }));
  levels.series.push_back(
      Curve(run, "earning level", kEarningColour, [](auto& s) { return s.earning_lvl; }));

  // The linear scale shows a count of zero as a line along the bottom edge.
  Panel crew = MakePanel("crew", "Digger men at work and buildings finished", false);
  crew.series.push_back(Curve(run, "digger men", kDiggerColour, [](auto& s) { return s.diggers; }));
  crew.series.push_back(
      Curve(run, "buildings", "#8c564b", [](auto& s) { return s.buildings_finished; }));

  Panel work = MakePanel("work", "Work done (log scale): full blocks dug and parts built", true);
  work.series.push_back(Curve(run, "blocks dug", "#bcbd22", [](auto& s) { return s.blocks_dug; }));
  work.series.push_back(
      Curve(run, "parts built", "#17becf", [](auto& s) { return s.parts_built; }));

  // Towns, for a run that founds them: the diamonds held and the towns founded, each founding
  // a rule.
  const bool towns = HasTowns(run);
  // Filled for any run, but added to the chart only when the run has towns.
  Panel town = MakePanel(
      "towns", "Towns: diamonds held, new towns founded, this town's upgrade milestones", false);
  town.series.push_back(Curve(run, "diamonds", "#17a2c8", [](auto& s) { return s.diamonds; }));
  town.series.push_back(Curve(run, "towns", "#d62728", [](auto& s) { return s.towns; }));
  town.series.push_back(
      Curve(run, "upgrade milestones", "#ff7f0e", [](auto& s) { return s.milestones; }));

  town.rules_are = "new town founded";
  // A run of many towns finishes the same buildings again in each: there the crew and work
  // panels mark the foundings instead.
  if (towns) crew.rules_are = work.rules_are = town.rules_are;

  // The order of the tests matters: a building in a run with towns must be caught and skipped
  // before the general building case, or its label would mix with the foundings.
  for (const BalanceEvent& e : run.events) {
    if (e.kind == BalanceEvent::Kind::kTown) {
      // Adds one to the event's value, so the value 1 is labelled "T2". Buildings below use their
      // number as it stands.
      const std::string label = "T" + std::to_string(e.value + 1);
      town.rules.emplace_back(e.day_seconds, label);
      crew.rules.emplace_back(e.day_seconds, label);
      work.rules.emplace_back(e.day_seconds, label);
    } else if (e.kind == BalanceEvent::Kind::kBuilding && towns) {
      continue;
    } else if (e.kind == BalanceEvent::Kind::kPurchase) {
      // One purchase is shown twice: as a dot at the price paid among the coins, and as a stroke
      // under the levels.
      coins.markers.push_back({e.day_seconds, e.price, UpgradeColour(e.upgrade)});
      levels.ticks.push_back({e.day_seconds, 0, UpgradeColour(e.upgrade)});
    } else if (e.kind == BalanceEvent::Kind::kBuilding) {
      const std::string label = "B" + std::to_string(e.value);
      crew.rules.emplace_back(e.day_seconds, label);
      work.rules.emplace_back(e.day_seconds, label);
    } else if (e.kind == BalanceEvent::Kind::kAway) {
      // The square's height is the amount collected, read on the scale of the coins panel.
      coins.away.push_back({e.day_seconds, e.price, kAwayColour});
    }
  }
  // The list takes copies, so a change made to a panel after this would not reach the chart.
  std::vector<Panel> panels{coins, levels, crew, work};
  if (towns) panels.push_back(town);
  // A run without sessions passes an empty string, which drops the second line and the space for
  // it.
  SvgChart(run, out).Write(panels, SummaryLine(Summarize(run)),
                           run.session_play_seconds > 0 ? AwayLine(run) : std::string());
}

}  // namespace app
