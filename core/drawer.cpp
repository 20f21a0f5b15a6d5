/*
 * Supplies the Drawer's default pause, a full redraw that blanks and repaints every active agent,
 * and the counters' grouped-digit form.
 */
#include "core/drawer.h"

#include <chrono>
#include <thread>

namespace swarm {

void Drawer::Sleep(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void RenderAll(World& w, Drawer& d) {
    d.RefreshDisplay();
    d.ClearBackBuffer(w);
    for (int i = 0; i < ActiveCount(w); ++i) {
        d.EraseAgent(w, w.Agents[i]);
        d.DrawAgent(w, w.Agents[i]);
    }
    d.PresentPicture(w);
}

std::string FormatCount(long long n, std::string_view separator) {
    const bool negative = n < 0;
    // Negating in unsigned arithmetic keeps the most negative long long from overflowing.
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    std::string digits = std::to_string(u);
    std::string out;
    const int len = static_cast<int>(digits.size());
    for (int i = 0; i < len; ++i) {
        // A separator goes before digit i when the digits from i onward number a multiple of
        // three: for "12345" only i = 2 qualifies, giving "12,345".
        if (i > 0 && (len - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace swarm
