// The block heights of the editor's layout (documentlayout.h): a block's
// position, the block at a height, a change of height and inserting or
// removing blocks in O(log n + run), whatever the length of the document.
#pragma once

#include <utility>
#include <vector>

namespace platform {

// Sums over a Fenwick tree: O(log n) update, prefix sum and search.
template <typename T>
class Fenwick {
public:
    void assign(const std::vector<T> &values);
    void add(int index, T delta);
    T prefix(int count) const;   // sum of the first `count` values
    // The largest count whose prefix is <= `value`; `value` is reduced by it.
    int search(T &value) const;
    int size() const { return int(m_tree.size()) - 1; }

private:
    std::vector<T> m_tree{T()};
};

// Block heights in runs of a few hundred, with the runs' heights and lengths
// in Fenwick trees: a block's position, the block at a height and a change of
// height cost O(log n + run), and so do inserting and removing blocks.
class HeightTree {
public:
    void assign(const std::vector<double> &heights);
    void add(int index, double delta);
    void insert(int index, const std::vector<double> &heights);
    void erase(int index, int count);
    double prefix(int count) const;   // sum of the first `count` heights
    double total() const;
    int size() const { return m_size; }
    // The index of the block containing `y` (0 <= y < total()), clamped to
    // the valid indexes.
    int find(double y) const;

private:
    struct Run {
        std::vector<double> heights;
    };
    std::pair<int, int> locate(int index) const;   // run and offset of a block
    void reindex();

    std::vector<Run> m_runs;
    Fenwick<double> m_sums;     // per run: its heights
    Fenwick<int> m_lengths;     // per run: its number of blocks
    int m_size = 0;
};

} // namespace platform
