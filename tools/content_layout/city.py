"""The town: street lines and the four city routes, built from intersections with rounded turns."""
import math
from geom import *

PITCH, BLOCKS, STREET, BLOCK = 74.0, 8, 14.0, 60.0
def s(k):
    return (k - BLOCKS / 2) * PITCH
def mid(k):
    return s(k) + PITCH / 2

TURN_R = 9.0

def street_route(points, every=25.0):
    """points: corner points of an axis-aligned path (start, corners..., end)."""
    out = [points[0]]
    for i in range(1, len(points)):
        a, b = points[i - 1], points[i]
        d = (b[0] - a[0], b[1] - a[1]); L = math.hypot(*d); u = (d[0] / L, d[1] / L)
        start_cut = TURN_R if i > 1 else 0
        end_cut = TURN_R if i < len(points) - 1 else 0
        p0 = (a[0] + u[0] * start_cut, a[1] + u[1] * start_cut)
        seg = L - start_cut - end_cut
        n = max(1, int(seg // every))
        for k in range(1, n + 1):
            t = k / n
            out.append((p0[0] + u[0] * seg * t, p0[1] + u[1] * seg * t))
        if i < len(points) - 1:
            c = points[i]
            nxt = points[i + 1]
            d2 = (nxt[0] - c[0], nxt[1] - c[1]); L2 = math.hypot(*d2); u2 = (d2[0] / L2, d2[1] / L2)
            # quarter circle from c - u*R to c + u2*R, centred at c - u*R + u2*R
            centre = (c[0] - u[0] * TURN_R + u2[0] * TURN_R, c[1] - u[1] * TURN_R + u2[1] * TURN_R)
            for k in (1, 2):
                ang = k / 3 * math.pi / 2
                # from -u2 direction to u direction around centre
                v = (-u2[0] * math.cos(ang) + u[0] * math.sin(ang), -u2[1] * math.cos(ang) + u[1] * math.sin(ang))
                out.append((centre[0] + v[0] * TURN_R, centre[1] + v[1] * TURN_R))
            out.append((c[0] + u2[0] * TURN_R, c[1] + u2[1] * TURN_R))
    return out

# Corners of each route: start, turns, end.
C2 = [(s(1), mid(1)), (s(1), s(3)), (s(3), s(3)), (s(3), s(5)), (s(5), s(5)), (s(5), s(6)), (s(6), s(6)), (s(6), s(7)), (s(7), s(7)), (s(7), s(8)), (s(7) + 30, s(8))]
C4 = [(s(8) - 15, s(1)), (s(7), s(1)), (s(7), s(3)), (s(5), s(3)), (s(5), s(5)), (s(2), s(5)), (s(2), s(6)), (s(1), s(6)), (s(1), s(8)), (s(0) + 20, s(8))]
C6 = [(s(0), mid(0)), (s(0), s(2)), (s(2), s(2)), (s(2), s(1)), (s(4), s(1)), (s(4), s(4)), (s(6), s(4)), (s(6), s(6)), (s(8), s(6)), (s(8), s(8)), (s(6) , s(8)), (s(6) - 30, s(8))]
C9 = [(mid(0), s(0)), (s(2), s(0)), (s(2), s(2)), (s(0), s(2)), (s(0), s(4)), (s(3), s(4)), (s(3), s(6)), (s(1), s(6)), (s(1), s(8)), (s(4), s(8)),
      (s(4), s(6)), (s(6), s(6)), (s(6), s(3)), (s(8), s(3)), (s(8), s(0)), (s(6), s(0)), (s(6), s(0) + 40)]

CITY_CORNERS = {2: C2, 4: C4, 6: C6, 9: C9}
CITY_ROUTES = {l: street_route(c) for l, c in CITY_CORNERS.items()}

if __name__ == '__main__':
    cv = Canvas(700, 700, -350, -350, 350, 350)
    for k in range(BLOCKS + 1):
        cv.line([(s(k), s(0)), (s(k), s(BLOCKS))], (70, 70, 70), 3)
        cv.line([(s(0), s(k)), (s(BLOCKS), s(k))], (70, 70, 70), 3)
    cols = {2: (255, 80, 80), 4: (80, 255, 80), 6: (80, 160, 255), 9: (255, 255, 80)}
    for l, pts in CITY_ROUTES.items():
        line = smooth(pts)
        cv.line(line, cols[l], 1)
        cv.dot(pts[0][0], pts[0][1], (255, 255, 255), 3)
        print('L%d length %.0f m, tightest radius %.0f m' % (l, length(line), max_curvature(pts)))
    cv.save('city_map.png')
