#pragma once
// The sorted order of a list's items, computed without touching the list.
//
// Comparers come from callers (plug-ins among them) and are not always a
// strict weak order: some answer "equal" one way round and "greater" the
// other. std::sort may then run off the ends of its range; a merge sort
// stays inside its bounds whatever the comparer answers, and keeps equal
// items in their order.

#include <algorithm>
#include <vector>

// compare(i, j) answers <0, 0 or >0 for the items at the original indexes i
// and j. The result lists original indexes in sorted order.
template <class Compare>
std::vector<int> StableSortOrder(int count, Compare compare) {
  std::vector<int> order(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) order[i] = i;
  std::vector<int> merged(order.size());
  const std::size_t n = order.size();
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t left = 0; left < n; left += 2 * width) {
      const std::size_t mid = std::min(left + width, n);
      const std::size_t right = std::min(left + 2 * width, n);
      std::size_t a = left, b = mid, out = left;
      while (a < mid && b < right) merged[out++] = compare(order[b], order[a]) < 0 ? order[b++] : order[a++];
      while (a < mid) merged[out++] = order[a++];
      while (b < right) merged[out++] = order[b++];
    }
    order.swap(merged);
  }
  return order;
}
