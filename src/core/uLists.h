#pragma once
// Simple typed lists: a count plus a growable array. They do not own what
// they reference and are not thread-safe; their users guard them.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// Integers; Items always has exactly Count elements.
class TIntList
{
public:
    explicit TIntList(int n = 0)
        : Items(static_cast<std::size_t>(n > 0 ? n : 0)), Count(n > 0 ? n : 0)
    {
    }

    std::vector<std::int32_t> Items;
    int Count = 0;

    void Add(std::int32_t v)
    {
        Items.push_back(v);
        ++Count;
    }
    void Clear()
    {
        Items.clear();
        Count = 0;
    }
    std::int32_t operator[](int i) const { return Items[static_cast<std::size_t>(i)]; }
};

// Object references, read by index 0..Count-1 in the order they were added;
// Items always has exactly Count elements. Adding the same reference twice
// keeps both entries.
class TPtrList
{
public:
    TPtrList() = default;

    std::vector<void *> Items;
    int Count = 0;

    void Add(void *p)
    {
        Items.push_back(p);
        ++Count;
    }
    void Clear()
    {
        Items.clear();
        Count = 0;
    }
    void *operator[](int i) const { return Items[static_cast<std::size_t>(i)]; }
};

// Doubles; Items has at least Count elements and grows by GrowStep elements
// when full; Trim cuts the spare tail.
class TRealList
{
public:
    explicit TRealList(int step = 1) : GrowStep(step > 0 ? step : 1) {}

    std::vector<double> Items;
    int Count = 0;
    int GrowStep;

    void Add(double x)
    {
        if (static_cast<std::size_t>(Count) == Items.size())
            Items.resize(static_cast<std::size_t>(Count) + static_cast<std::size_t>(GrowStep));
        Items[static_cast<std::size_t>(Count)] = x;
        ++Count;
    }
    void Trim()
    {
        Items.resize(static_cast<std::size_t>(Count));
        Items.shrink_to_fit();
    }
    void Clear()
    {
        Items.clear();
        Count = 0;
    }
    double operator[](int i) const { return Items[static_cast<std::size_t>(i)]; }
};

// Removes the last occurrence of `value` from `list`, searched from the end
// (lists that are emptied from their last entry to their first find it at
// once); nothing when it is not there.
template <typename T, typename V> void EraseLastOf(std::vector<T> &list, const V &value)
{
    const auto it = std::find(list.rbegin(), list.rend(), value);
    if (it != list.rend())
        list.erase(std::next(it).base());
}
