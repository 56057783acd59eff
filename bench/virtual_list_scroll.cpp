// Scrolling a virtual list of 1 000 000 rows page by page, offscreen: how many fetchRow calls
// each painted row costs, the time per page, and how much the process grows while it scrolls.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <fstream>
#include <memory>

#include "controls/gui/virtual_list_view.h"
#include "platform/oleaut/safe_array.h"

namespace orvane {
namespace {

constexpr int kRows = 1'000'000;
constexpr int kColumns = 6;

// Rows made on request, as the console's sources read them from a results database.
class GeneratedRows final : public RowSource {
 public:
  std::int64_t fetches = 0;

  std::int32_t rowCount() override { return kRows; }
  Variant fetchRow(std::int32_t row) override {
    ++fetches;
    SafeArray values = SafeArray::vector(kColumns);
    auto& cells = values.data();
    cells[0] = Variant(L"10.1." + std::to_wstring(row % 256) + L"." + std::to_wstring(row % 199));
    cells[1] = Variant(std::int32_t{row % 65536});
    cells[2] = Variant(0.000123 * row);
    cells[3] = Variant(L"Reclassified Event");
    cells[4] = Variant::fromDate(40000.0 + row / 86400.0);
    cells[5] = Variant::null();
    return Variant::fromArray(std::move(values));
  }
  bool isItemChecked(std::int32_t row) override { return row % 7 == 0; }
  void onCheckItem(std::int32_t, bool) override {}
  std::int32_t getImageIndex(std::int32_t row) override { return row % 4; }
  bool onRightClick(const ComPtr<MenuDefinition>&) override { return false; }
  void handleMenuCommand(std::int32_t, std::int32_t) override {}
  void onDblClick(std::int32_t) override {}
  std::int32_t onHeaderColumnClick(std::int32_t) override { return -1; }
  void onGetTipStrings(std::int32_t, std::wstring&, std::wstring&) override {}
};

double residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4.0;
}

struct List {
  List() {
    auto images = makeCom<ImageList>(QSize(16, 16));
    for (const Qt::GlobalColor c : {Qt::red, Qt::darkYellow, Qt::yellow, Qt::darkGreen}) {
      QPixmap dot(16, 16);
      dot.fill(c);
      images->add(QIcon(dot));
    }
    view.setColumns({L"Source", L"Port", L"Membership", L"Verdict", L"Time", L"Details"},
                    {130, 60, 100, 150, 140, 120});
    view.setItemImages(images);
    view.model().setCheckboxes(true);
    view.model().setSource(rows);
    view.resize(800, 600);
    view.show();
    canvas = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  }
  // Shows the page at top and returns the number of rows painted on it.
  int paintPage(int top) {
    view.verticalScrollBar()->setValue(top);
    view.viewport()->render(&canvas);
    const int visible = (view.viewport()->height() + view.rowHeight() - 1) / view.rowHeight();
    return std::min(kRows, top + visible) - top;
  }

  std::shared_ptr<GeneratedRows> rows = std::make_shared<GeneratedRows>();
  VirtualListView view;
  QImage canvas;
};

// One page per iteration, moving down a page each time (back to the top after the last).
void BM_PaintNextPage(benchmark::State& state) {
  List list;
  const int page = list.view.rowsPerPage();
  int top = 0;
  std::int64_t painted = 0;
  for (auto _ : state) {
    painted += list.paintPage(top);
    top = top + page > list.view.verticalScrollBar()->maximum() ? 0 : top + page;
  }
  state.counters["fetchRow_per_painted_row"] =
      static_cast<double>(list.rows->fetches) / static_cast<double>(painted);
  state.counters["rows_per_page"] = static_cast<double>(painted) / state.iterations();
}
BENCHMARK(BM_PaintNextPage)->Unit(benchmark::kMicrosecond);

// The whole list from top to bottom, once.
void BM_ScrollWholeList(benchmark::State& state) {
  for (auto _ : state) {
    List list;
    const double before = residentKiB();
    const int page = list.view.rowsPerPage();
    std::int64_t painted = 0, pages = 0;
    const int last = list.view.verticalScrollBar()->maximum();
    for (int top = 0;; top = std::min(last, top + page)) {
      painted += list.paintPage(top);
      ++pages;
      if (top == last) break;
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["fetchRow_per_painted_row"] =
        static_cast<double>(list.rows->fetches) / static_cast<double>(painted);
    state.counters["resident_growth_KiB"] = residentKiB() - before;
    state.counters["time_per_page"] =
        benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_ScrollWholeList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
