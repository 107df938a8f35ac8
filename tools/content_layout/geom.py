import math, zlib, struct

def cr(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return tuple(0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3)
                 for a, b, c, d in zip(p0, p1, p2, p3))

def smooth(pts, step=2.0):
    out = []
    n = len(pts)
    for i in range(n - 1):
        p0 = pts[max(i - 1, 0)]; p1 = pts[i]; p2 = pts[i + 1]; p3 = pts[min(i + 2, n - 1)]
        steps = max(1, math.ceil(dist(p1, p2) / step))
        for k in range(steps):
            out.append(cr(p0, p1, p2, p3, k / steps))
    out.append(pts[-1])
    return out

def dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])

def length(pts):
    return sum(dist(pts[i], pts[i + 1]) for i in range(len(pts) - 1))

def along(pts):
    s = [0.0]
    for i in range(1, len(pts)):
        s.append(s[-1] + dist(pts[i - 1], pts[i]))
    return s

def at(pts, s_target):
    s = along(pts)
    for i in range(1, len(pts)):
        if s[i] >= s_target:
            t = (s_target - s[i - 1]) / max(s[i] - s[i - 1], 1e-9)
            p = (pts[i - 1][0] + (pts[i][0] - pts[i - 1][0]) * t, pts[i - 1][1] + (pts[i][1] - pts[i - 1][1]) * t)
            d = (pts[i][0] - pts[i - 1][0], pts[i][1] - pts[i - 1][1])
            l = math.hypot(*d) or 1
            return p, (d[0] / l, d[1] / l)
    d = (pts[-1][0] - pts[-2][0], pts[-1][1] - pts[-2][1]); l = math.hypot(*d) or 1
    return pts[-1], (d[0] / l, d[1] / l)

def right_of(d):
    # left-handed, y up: right of heading (dx, dz) is (dz, -dx)
    return (d[1], -d[0])

def offset(p, d, side, fwd=0.0):
    r = right_of(d)
    return (p[0] + r[0] * side + d[0] * fwd, p[1] + r[1] * side + d[1] * fwd)

def heading(d):
    return math.degrees(math.atan2(d[0], d[1])) % 360

def resample(pts, every):
    line = smooth(pts)
    L = length(line)
    n = max(2, int(round(L / every)) + 1)
    return [at(line, L * k / (n - 1))[0] for k in range(n)]

def max_curvature(pts):
    line = smooth(pts)
    worst = 1e9
    for i in range(2, len(line) - 2):
        a, b, c = line[i - 2], line[i], line[i + 2]
        ab, bc, ca = dist(a, b), dist(b, c), dist(c, a)
        area = abs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])) / 2
        if area > 1e-6:
            r = ab * bc * ca / (4 * area)
            worst = min(worst, r)
    return worst

# ---- a tiny PNG map ----
class Canvas:
    def __init__(self, w, h, x0, z0, x1, z1):
        self.w, self.h = w, h
        self.x0, self.z0, self.x1, self.z1 = x0, z0, x1, z1
        self.px = bytearray([30, 30, 30] * w * h)
    def to_px(self, x, z):
        return (int((x - self.x0) / (self.x1 - self.x0) * (self.w - 1)),
                int((self.z1 - z) / (self.z1 - self.z0) * (self.h - 1)))
    def dot(self, x, z, col, r=1):
        cx, cy = self.to_px(x, z)
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                X, Y = cx + dx, cy + dy
                if 0 <= X < self.w and 0 <= Y < self.h:
                    i = (Y * self.w + X) * 3
                    self.px[i:i + 3] = bytes(col)
    def line(self, pts, col, r=1):
        for i in range(len(pts) - 1):
            a, b = pts[i], pts[i + 1]
            n = max(1, int(dist(a, b) / ((self.x1 - self.x0) / self.w)))
            for k in range(n + 1):
                t = k / n
                self.dot(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, col, r)
    def save(self, path):
        raw = b''.join(b'\x00' + bytes(self.px[y * self.w * 3:(y + 1) * self.w * 3]) for y in range(self.h))
        def chunk(t, d):
            c = struct.pack('>I', len(d)) + t + d
            return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 2, 0, 0, 0))
        png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
        open(path, 'wb').write(png)
