// Sorting of pointer ranges by a key.
//
// QuickSort orders items[first..last] (inclusive) ascending under `less`:
// median-of-three pivot (first, middle, last), partition, recursion on the
// lower part and iteration on the upper part. Ranges of 5 or fewer elements
// are left as they are, so callers finish with InsertionSort over the whole
// array, which is then fast because every element is near its place.
//
// `less(a, b)` takes two `const T*` and says whether a's key is below b's.
#pragma once

namespace KX {

template <typename T, typename Less>
void QuickSort(T** items, unsigned first, unsigned last, Less less) {
    while (last > first && last - first + 1 > 5) {
        unsigned middle = first + (last - first) / 2;
        // Median of three into items[middle].
        if (less(items[middle], items[first])) { T* t = items[middle]; items[middle] = items[first]; items[first] = t; }
        if (less(items[last], items[first])) { T* t = items[last]; items[last] = items[first]; items[first] = t; }
        if (less(items[last], items[middle])) { T* t = items[last]; items[last] = items[middle]; items[middle] = t; }
        T* pivot = items[middle];
        unsigned i = first;
        unsigned j = last;
        for (;;) {
            while (less(items[i], pivot))
                ++i;
            while (less(pivot, items[j]))
                --j;
            if (i >= j)
                break;
            T* t = items[i];
            items[i] = items[j];
            items[j] = t;
            ++i;
            --j;
        }
        // items[first..j] <= pivot <= items[j+1..last]
        if (j > first)
            QuickSort(items, first, j, less);
        first = j + 1;
    }
}

// Stable insertion sort of items[0..count-1] under `less`.
template <typename T, typename Less>
void InsertionSort(T** items, unsigned count, Less less) {
    for (unsigned i = 1; i < count; ++i) {
        T* item = items[i];
        unsigned k = i;
        while (k > 0 && less(item, items[k - 1])) {
            items[k] = items[k - 1];
            --k;
        }
        items[k] = item;
    }
}

}  // namespace KX
