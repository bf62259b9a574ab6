/*
 * Prints MMath vectors and quaternions and compares them for gtest with an absolute tolerance per
 * component. The printers sit in namespace MMath so that argument lookup finds them when a failure
 * message streams a value. Each comparison returns an AssertionResult, so a failing EXPECT_TRUE
 * shows both operands instead of just "false".
 */
#pragma once

#include "foundation/math/MQuat.h"
#include "foundation/math/MVector3.h"
#include "foundation/math/MVector4.h"
#include "foundation/math/Quaternion.h"

#include <gtest/gtest.h>

#include <ostream>

namespace MMath {
inline std::ostream& operator<<(std::ostream& o, const MVector3& v) {
    return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& o, const MVector4& v) {
    return o << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline std::ostream& operator<<(std::ostream& o, const MQuat& v) {
    return o << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
} // namespace MMath

inline ::testing::AssertionResult near3(const MMath::MVector3& a, const MMath::MVector3& b,
                                        float tol = 1e-5f) {
    // The bound is inclusive, so a tol of 0 asks for equal components.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs " << b;
}

inline ::testing::AssertionResult near4(const MMath::MVector4& a, const MMath::MVector4& b,
                                        float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > tol)
            return ::testing::AssertionFailure() << a << " vs " << b;
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult nearQ(const MMath::MQuat& a, const MMath::MQuat& b, float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > tol)
            return ::testing::AssertionFailure() << a << " vs " << b;
    return ::testing::AssertionSuccess();
}

// Same rotation: q or -q.
inline ::testing::AssertionResult sameTurn(const MMath::MQuat& a, const MMath::MQuat& b, float tol = 1e-5f) {
    // Negating all four components leaves the rotation as it was: (0, 0, 0, 1) and (0, 0, 0, -1)
    // pass here, though nearQ sees a difference of 2 in w.
    if (nearQ(a, b, tol) || nearQ(a, -b, tol))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " vs +-" << b;
}
