#pragma once

#include <cstddef>
#include <vector>

// A queue of at most a fixed number of items, in storage taken once when it is made: when it is
// full, a new item takes the place of the oldest. Nothing it does allocates, beyond what copying an
// item may.
template <typename Item> class Ring {
public:
    explicit Ring(int capacity) : _slots(static_cast<std::size_t>(capacity)) {}

    int size() const { return static_cast<int>(_size); }
    bool isEmpty() const { return _size == 0; }
    int capacity() const { return static_cast<int>(_slots.size()); }
    // What the storage can hold, which stays as it was made.
    std::size_t storageCapacity() const { return _slots.capacity(); }

    // Oldest first.
    const Item& operator[](int index) const {
        return _slots[slotOf(static_cast<std::size_t>(index))];
    }
    const Item& front() const { return _slots[_first]; }
    const Item& back() const { return _slots[slotOf(_size - 1)]; }

    void push(const Item& item) {
        if (_size < _slots.size()) {
            _slots[slotOf(_size++)] = item;
            return;
        }
        _slots[_first] = item;
        _first = slotOf(1);
    }

    // The oldest item's slot is emptied, so that what it holds can be freed.
    void popFront() {
        _slots[_first] = Item{};
        _first = slotOf(1);
        --_size;
    }

private:
    // Without a division: this runs on every push.
    std::size_t slotOf(std::size_t index) const {
        const std::size_t slot = _first + index;
        return slot < _slots.size() ? slot : slot - _slots.size();
    }

    std::vector<Item> _slots;
    std::size_t _first = 0;
    std::size_t _size = 0;
};
