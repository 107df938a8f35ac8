"""The track world's geography: rivers, landforms and the six track routes (x, z)."""
import math
from geom import *

RIVER = [(-810, -40), (-700, -120), (-610, -190), (-540, -290), (-470, -380), (-380, -450),
         (-300, -540), (-210, -620), (-120, -700), (-40, -810)]
BROOK = [(810, -330), (700, -360), (600, -330), (520, -260), (440, -220), (340, -180), (250, -130), (150, -60), (60, 20)]

def offset_line(base, side, s0, s1, every=45, wiggle=0.0, period=260.0):
    line = smooth(base)
    out = []
    s = s0
    while s <= s1 + 1e-6:
        p, d = at(line, s)
        w = wiggle * math.sin(s / period * 2 * math.pi)
        out.append(offset(p, d, side + w))
        s += every
    return out

# Level 1: along the river's north-east bank (left of the river's flow).
L1 = offset_line(RIVER, -30, 60, 960, every=45, wiggle=6)

# Level 3: a climbing spiral round the ridge.
RIDGE = (-420, 430)
def spiral(c, r0, r1, th0, th1, n):
    pts = []
    for k in range(n + 1):
        t = k / n
        th = math.radians(th0 + (th1 - th0) * t)
        r = r0 + (r1 - r0) * t
        pts.append((c[0] + r * math.cos(th), c[1] + r * math.sin(th)))
    return pts
L3 = [(-770, 180), (-730, 230)] + spiral(RIDGE, 330, 110, 205, 20, 16)[1:]

# Level 5: the farm road to the barn, then the village shop.
L5 = [(-200, -20), (-140, -30), (-80, -50), (-20, -65), (60, -90), (120, -120), (180, -140), (240, -150), (300, -170), (350, -200),
      (390, -240), (412, -285)]
BARN5 = (425, -330)   # straight ahead of the last leg, the road turns away just before it
L5_AFTER = [(412, -285), (395, -320), (360, -350), (330, -385), (320, -430), (322, -455)]
SHOP5 = (325, -485)

# Level 7: a long loop north up the east side to the farm.
L7 = [(760, -760), (740, -700), (700, -660), (650, -640), (600, -610), (560, -560), (530, -500), (515, -440), (525, -380),
      (560, -330), (610, -300), (665, -270), (715, -230), (745, -170), (750, -100), (735, -40),
      (700, 10), (650, 40), (590, 55), (530, 50), (470, 60), (420, 90), (390, 140), (395, 190)]
FARM7 = (410, 235)

# Level 8: west to east south of the farm, a shed, then the village shop.
L8 = [(-540, -230), (-490, -250), (-430, -270), (-370, -290), (-310, -310), (-250, -330), (-190, -350), (-130, -370), (-70, -385),
      (-10, -395), (50, -400), (90, -402)]
SHED8 = (112, -403)
L8_AFTER = [(90, -402), (105, -430), (110, -470), (120, -520), (150, -565), (195, -600), (245, -625),
            (290, -640), (315, -645)]
SHOP8 = (345, -646)

# Level 10: from the lake up round the mountain.
MOUNTAIN = (470, 470)
LAKE = (80, 250)
L10 = [(120, 120), (150, 160), (170, 210)] + spiral(MOUNTAIN, 345, 105, 205, 205 - 610, 48)[0:]

TRACK_ROUTES = {1: L1, 3: L3, 5: L5 + L5_AFTER[1:], 7: L7, 8: L8 + L8_AFTER[1:], 10: L10}

if __name__ == '__main__':
    cv = Canvas(800, 800, -800, -800, 800, 800)
    cv.line(smooth(RIVER), (60, 120, 220), 3)
    cv.line(smooth(BROOK), (60, 120, 220), 2)
    for c, r in ((RIDGE, 330), (MOUNTAIN, 380)):
        cv.line([(c[0] + r * math.cos(a / 20 * 2 * math.pi), c[1] + r * math.sin(a / 20 * 2 * math.pi)) for a in range(21)], (90, 90, 60), 0)
    cv.line([(LAKE[0] + 70 * math.cos(a / 20 * 2 * math.pi), LAKE[1] + 70 * math.sin(a / 20 * 2 * math.pi)) for a in range(21)], (60, 120, 220), 1)
    cols = {1: (255, 80, 80), 3: (255, 200, 60), 5: (80, 255, 80), 7: (255, 120, 255), 8: (80, 255, 255), 10: (255, 255, 255)}
    for l, pts in TRACK_ROUTES.items():
        line = smooth(pts)
        cv.line(line, cols[l], 1)
        cv.dot(pts[0][0], pts[0][1], (255, 255, 255), 4)
        print('L%d length %.0f m, tightest radius %.0f m, %d points' % (l, length(line), max_curvature(pts), len(pts)))
    for p in (BARN5, SHOP5, FARM7, SHED8, SHOP8):
        cv.dot(p[0], p[1], (255, 0, 0), 5)
    cv.save('track_map.png')
