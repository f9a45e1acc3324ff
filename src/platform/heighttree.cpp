#include "platform/heighttree.h"

#include <algorithm>

namespace platform {

template <typename T>
void Fenwick<T>::assign(const std::vector<T> &values)
{
    const int n = int(values.size());
    m_tree.assign(n + 1, T());
    for (int i = 1; i <= n; ++i) {
        m_tree[i] += values[i - 1];
        const int parent = i + (i & -i);
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

template <typename T>
void Fenwick<T>::add(int index, T delta)
{
    for (int i = index + 1; i < int(m_tree.size()); i += i & -i)
        m_tree[i] += delta;
}

template <typename T>
T Fenwick<T>::prefix(int count) const
{
    T sum = T();
    for (int i = std::min(count, size()); i > 0; i -= i & -i)
        sum += m_tree[i];
    return sum;
}

template <typename T>
int Fenwick<T>::search(T &value) const
{
    const int n = size();
    int pos = 0;
    int step = 1;
    while (step * 2 <= n)
        step *= 2;
    for (; step > 0; step /= 2) {
        if (pos + step <= n && m_tree[pos + step] <= value) {
            pos += step;
            value -= m_tree[pos];
        }
    }
    return pos;
}

template class Fenwick<double>;
template class Fenwick<int>;

namespace {
constexpr int RunLength = 512;   // blocks per run when built; runs split at twice that
}

void HeightTree::assign(const std::vector<double> &heights)
{
    m_runs.clear();
    for (size_t i = 0; i < heights.size(); i += RunLength) {
        const auto end = heights.begin() + std::min(heights.size(), i + RunLength);
        m_runs.push_back({std::vector<double>(heights.begin() + i, end)});
    }
    reindex();
}

void HeightTree::reindex()
{
    std::vector<double> sums;
    std::vector<int> lengths;
    sums.reserve(m_runs.size());
    lengths.reserve(m_runs.size());
    m_size = 0;
    for (const Run &run : m_runs) {
        double sum = 0;
        for (double h : run.heights)
            sum += h;
        sums.push_back(sum);
        lengths.push_back(int(run.heights.size()));
        m_size += int(run.heights.size());
    }
    m_sums.assign(sums);
    m_lengths.assign(lengths);
}

std::pair<int, int> HeightTree::locate(int index) const
{
    int rest = index;
    const int run = m_lengths.search(rest);
    return {run, rest};
}

void HeightTree::add(int index, double delta)
{
    const auto [run, offset] = locate(index);
    if (run >= int(m_runs.size()))
        return;
    m_runs[run].heights[offset] += delta;
    m_sums.add(run, delta);
}

void HeightTree::insert(int index, const std::vector<double> &heights)
{
    if (heights.empty())
        return;
    auto [run, offset] = locate(index);
    if (m_runs.empty()) {
        m_runs.push_back({});
        run = offset = 0;
    } else if (run >= int(m_runs.size())) {   // at the end
        run = int(m_runs.size()) - 1;
        offset = int(m_runs[run].heights.size());
    }
    std::vector<double> &v = m_runs[run].heights;
    v.insert(v.begin() + offset, heights.begin(), heights.end());
    if (int(v.size()) > 2 * RunLength) {
        std::vector<double> all = std::move(v);
        std::vector<Run> pieces;
        for (size_t i = 0; i < all.size(); i += RunLength)
            pieces.push_back({std::vector<double>(all.begin() + i,
                                                  all.begin() + std::min(all.size(), i + RunLength))});
        m_runs.erase(m_runs.begin() + run);
        m_runs.insert(m_runs.begin() + run, pieces.begin(), pieces.end());
    }
    reindex();
}

void HeightTree::erase(int index, int count)
{
    while (count > 0 && index < m_size) {
        const auto [run, offset] = locate(index);
        std::vector<double> &v = m_runs[run].heights;
        const int n = std::min(count, int(v.size()) - offset);
        v.erase(v.begin() + offset, v.begin() + offset + n);
        if (v.empty())
            m_runs.erase(m_runs.begin() + run);
        count -= n;
        m_size -= n;
        // keep the run lengths right for the next round
        std::vector<int> lengths;
        lengths.reserve(m_runs.size());
        for (const Run &r : m_runs)
            lengths.push_back(int(r.heights.size()));
        m_lengths.assign(lengths);
    }
    reindex();
}

double HeightTree::prefix(int count) const
{
    if (count >= m_size)
        return total();
    const auto [run, offset] = locate(count);
    double sum = m_sums.prefix(run);
    const std::vector<double> &v = m_runs[run].heights;
    for (int i = 0; i < offset; ++i)
        sum += v[i];
    return sum;
}

double HeightTree::total() const
{
    return m_sums.prefix(m_sums.size());
}

int HeightTree::find(double y) const
{
    if (m_size == 0)
        return 0;
    double rest = y;
    const int run = m_sums.search(rest);
    if (run >= int(m_runs.size()))
        return m_size - 1;
    int index = m_lengths.prefix(run);
    for (double h : m_runs[run].heights) {
        if (rest < h)
            return index;
        rest -= h;
        ++index;
    }
    return std::min(index, m_size - 1);
}

} // namespace platform
