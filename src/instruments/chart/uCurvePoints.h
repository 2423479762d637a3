#pragma once
// The points of one chart curve: two doubles a point in one array, at most
// MaxPoints of them. A point beyond the limit first drops the oldest
// TrimPoints, so trimming is rare and a curve never outgrows the limit.
// Every removal (trim or clear) counts up Removals(), which tells a picture
// drawn from the points that its indices no longer hold.
//
// GUI thread only (the charts fill their curves in the 400 ms refresh).

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <vector>

static_assert(sizeof(QPointF) == 2 * sizeof(double));

class TCurvePoints
{
public:
    static constexpr std::size_t MaxPoints = 100000;
    static constexpr std::size_t TrimPoints = 5000;

    void Append(double x, double y)
    {
        if (FPoints.size() >= MaxPoints) {
            FPoints.erase(FPoints.begin(), FPoints.begin() + TrimPoints);
            ++FRemovals;
        }
        FPoints.emplace_back(x, y);
    }
    // Empty, with the memory given back.
    void Clear()
    {
        std::vector<QPointF>().swap(FPoints);
        ++FRemovals;
    }

    [[nodiscard]] std::size_t size() const { return FPoints.size(); }
    [[nodiscard]] bool empty() const { return FPoints.empty(); }
    const QPointF &operator[](std::size_t i) const { return FPoints[i]; }
    const QPointF &back() const { return FPoints.back(); }
    auto begin() const { return FPoints.begin(); }
    auto end() const { return FPoints.end(); }
    [[nodiscard]] std::uint64_t Removals() const { return FRemovals; }
    // Memory the points hold, reserve included.
    [[nodiscard]] std::size_t Bytes() const { return FPoints.capacity() * sizeof(QPointF); }

private:
    std::vector<QPointF> FPoints;
    std::uint64_t FRemovals = 0;
};
