// An access key. A public member that takes Badge<T> can be called only from
// T, the one class able to make one: it opens that member to the one caller
// it is for, where a friend declaration would open every private member.
// Callers pass {}.
#pragma once

template <typename T>
class Badge {
    friend T;
    constexpr Badge() = default;

public:
    Badge(const Badge&) = delete;
    Badge& operator=(const Badge&) = delete;
    Badge(Badge&&) = delete;
    Badge& operator=(Badge&&) = delete;
};
