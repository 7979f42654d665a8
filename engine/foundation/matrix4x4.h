// KX::Matrix4x4<float> — 4 x 4 matrix in OpenGL's column-major order:
// m[column * 4 + row]; the translation is m[12], m[13], m[14].
#pragma once

#include "engine/foundation/vector.h"

namespace KX {

template <typename T>
struct Matrix4x4 {
    T m[16];

    // The identity matrix.
    static Matrix4x4 Identity() {
        Matrix4x4 r{};
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = T(1);
        return r;
    }

    // this x o (o is applied first to a column vector).
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                T sum = T(0);
                for (int k = 0; k < 4; ++k)
                    sum += m[k * 4 + row] * o.m[c * 4 + k];
                r.m[c * 4 + row] = sum;
            }
        return r;
    }

    bool operator==(const Matrix4x4& o) const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != o.m[i])
                return false;
        return true;
    }
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

    bool IsIdentity() const { return *this == Identity(); }

    // Transforms the point p (w = 1) and drops w.
    Vector3D<T> TransformPoint(const Vector3D<T>& p) const {
        return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
    }
};

}  // namespace KX
