"""Writes content/scenes/GamePlay.json: the controller, cameras, vehicles, both worlds, the ten
levels, the HUD, the panels and the briefing. Every level object is placed along its route
(track.py, city.py), so checkpoints, hazards and fires stay on the road when a route changes.

    python3 tools/content_layout/gameplay.py [--content DIR]"""
import math, os, sys
from emit import MACHINES, content_dir, write
from parts import *
from geom import *
import track as T
import city as C

CTRL = '#controller'

def bind(method, arg=None, comp='GamePlayManager', target=CTRL):
    b = {'target': target, 'component': comp, 'method': method}
    if arg is not None:
        b['arg'] = arg
    return b

def v3(p, y=0.0):
    return [round(p[0], 2), round(y, 2), round(p[1], 2)]

def with_gpm(d, comp):
    d.setdefault('override', {})[comp + '.gpm'] = CTRL
    if 'children' in d:
        ch = d.pop('children'); d['children'] = ch
    return d

# =============================================================================================
# UI helpers
def rect(anchor, pivot, pos, size, anchor_max=None):
    r = {'type': 'RectTransform', 'anchorMin': list(anchor), 'anchorMax': list(anchor_max or anchor),
         'pivot': list(pivot), 'anchoredPosition': list(pos), 'sizeDelta': list(size)}
    return r

def image(sprite='', color=None, **kw):
    d = {'type': 'Image'}
    if sprite: d['sprite'] = sprite
    if color: d['color'] = color
    d.update(kw)
    return d

def text(t, size=28, color=None, align=None):
    d = {'type': 'Text', 'text': t, 'fontSize': size}
    if color: d['color'] = color
    if align: d['alignment'] = align
    return d

def button(name, pos, size, sprite, onclick, anchor=(0.5, 0.5), pivot=(0.5, 0.5), label=None, color=None, **kw):
    comps = [rect(anchor, pivot, pos, size), image(sprite, color), {'type': 'Button', 'onClick': onclick}]
    ch = []
    if label:
        ch.append(o('Label', comps=[rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), (1, 1)), text(label, 26)]))
    return o(name, comps=comps, children=ch or None, **kw)

def label(name, pos, size, t, fs=28, anchor=(0.5, 0.5), pivot=(0.5, 0.5), color=None, **kw):
    return o(name, comps=[rect(anchor, pivot, pos, size), text(t, fs, color)], **kw)

DARK = [0.05, 0.07, 0.1, 0.82]
# Opaque: a prompt stacked on another panel hides its buttons, not half shows them.
PANEL = [0.12, 0.15, 0.2, 1]
GOLD = [1.0, 0.84, 0.3, 1]
WHITE = [1, 1, 1, 1]

# The end panels and the prompts stacked on them are taller: the native ad sits in the card's
# bottom part (NATIVE_AD), under the buttons.
TALL = 560
NATIVE_AD = ((0, 180), (560, 120))

def panel(name, pid, title, buttons, extra=None, active=False, tall=False):
    h = TALL if tall else 470
    ch = [o('Backdrop', comps=[rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), (1, 1)), image('', DARK, raycastTarget=True)]),
          o('Card', comps=[rect((0.5, 0.5), (0.5, 0.5), (0, 0), (640 if tall else 620, h)), image('', PANEL)]),
          label('Title', (0, -h / 2 + 60), (600, 70), title, 44, color=GOLD)]
    ch += extra or []
    ch += buttons
    return o(name, id=pid, active=active, comps=[rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), (1, 1))], children=ch)

def round_button(name, x, y, sprite, onclick, caption, **kw):
    b = button(name, (x, y), (110, 110), sprite, onclick, color=[0.98, 0.72, 0.18, 1], **kw)
    b['children'] = [o('Caption', comps=[rect((0.5, 1), (0.5, 0), (0, 8), (200, 34)), text(caption, 22)])]
    return b

# =============================================================================================
# Controller, cameras, vehicles
VEHICLES = [('jeep', [0, 0.42, 1.9]), ('pickup', [0, 0.5, 2.6]), ('hauler', [0, 0.75, 3.0]), ('rally', [0, 0.22, 2.2])]

def vehicles():
    out = []
    for i, (v, lamp) in enumerate(VEHICLES, 1):
        out.append(inst('vehicles/' + v, 'Car%d' % i, pos=[-6 + 4 * i, 2, 0], id='car%d' % i, children=[
            inst('vehicles/headlights', 'HeadLights', pos=lamp, id='lights%d' % i)]))
    return out

def camera_rig():
    rain = o('Rain', [0, 16, 8], [90, 0, 0], id='rain', comps=[
        # Streaks wide enough to cover a pixel at driving distance and near white, so they read
        # against an evening town's bright walls as well as a night sky.
        {'type': 'ParticleSystem', 'playOnAwake': True, 'looping': True, 'emissionRate': 1300, 'maxParticles': 2200,
         'startSpeed': 16, 'startSize': 0.075, 'endSize': 0.075, 'lifetime': 1.3, 'startColor': [0.86, 0.9, 0.98, 0.8],
         'endColor': [0.86, 0.9, 0.98, 0.55], 'spreadAngle': 4, 'coneRadius': 20, 'seed': 3},
        {'type': 'AudioSource', 'clip': 'rain_loop', 'loop': True, 'playOnAwake': True, 'volume': 0.55}])
    platform = o('CompletionPlatform', [0, -1.6, 7], id='platform', active=False, children=[
        o('Ring', [0, 0, 0], comps=[mr('cylinder', 'platform', radius=3.4, height=0.12, segments=24)]),
        o('Confetti', [0, 0.2, 0], [-90, 0, 0], comps=[
            {'type': 'ParticleSystem', 'playOnAwake': True, 'emissionRate': 120, 'maxParticles': 500, 'startSpeed': 9,
             'startSize': 0.12, 'endSize': 0.08, 'lifetime': 2.2, 'startColor': [1, 0.85, 0.2, 1], 'endColor': [1, 0.3, 0.5, 0.8],
             'spreadAngle': 30, 'coneRadius': 2.5, 'gravityModifier': 0.5, 'seed': 5}]),
        o('Glow', [0, 2, 0], comps=[{'type': 'Light', 'color': [1, 0.85, 0.4], 'intensity': 2, 'range': 12, 'halo': False}])])
    return o('CameraRig', [0, 4, -8], id='mainCam', comps=[
        {'type': 'FollowCamera', 'target': '#car1', 'distance': 7.5, 'height': 2.9, 'lookHeight': 1.2,
         'damping': 5, 'rotationDamping': 3.5}],
        children=[o('Pivot', id='pivot', children=[
            o('MainCamera', id='camera', comps=[
                {'type': 'Camera', 'fieldOfView': 62, 'nearClipPlane': 0.3, 'farClipPlane': 600, 'depth': 0},
                {'type': 'AudioListener'}])]), rain, platform])

def controller(lm):
    gpm = {'type': 'GamePlayManager', 'player': '#car1', 'mainCam': '#mainCam', 'mainCanvas': '#hud',
           'pausePanel': '#pausePanel', 'levelFailPanel': '#failPanel', 'levelCompletePanel': '#completePanel',
           'skyboxNight': 'sky_night', 'skyboxDay': 'sky_day', 'skyboxEvening': 'sky_evening',
           'cameraPivot': '#pivot', 'levelCompletePlatform': '#platform', 'dayNightController': '#dayNight',
           'confirmPanel': '#confirmPanel', 'rateUsPanel': '#ratePanel', 'unlockPanel': '#unlockPanel',
           'time': '#countdown', 'lm': CTRL, 'currencyText': '#rewardCoins', 'dialogScript': '#dialog',
           'rewardText': '#rewardText', 'nextBtn': '#nextBtn', 'changeControlsBtn': '#controlsBtn',
           'steeringBtn': 'wheel', 'ButtonBtn': 'buttons', 'BtnSound': CTRL, 'listener': '#camera',
           'enviCity': '#enviCity', 'enviTrack': '#enviTrack', 'nativeAd': '#nativeAd', 'records': CTRL,
           'failReasonText': '#failReason', 'failTipText': '#failTip'}
    records = {'type': 'LevelRecords', 'twoStars': [STAR_TIMES[l][0] for l in range(1, 11)],
               'threeStars': [STAR_TIMES[l][1] for l in range(1, 11)],
               'stars': ['#completeStar%d' % k for k in range(1, 4)], 'timeLeftText': '#completeTimeLeft',
               'newBest': '#newBest'}
    return o('Controller', id='controller', comps=[
        {'type': 'AudioSource', 'clip': 'click', 'volume': 0.8}, gpm, lm, records])

# Seconds left on the countdown for two and three stars. The autopilot with the free vehicle
# leaves (autoplay --vehicle 1) 57, 44, 72, 63, 57, 66, 93, 70, 83 and 159 s: two stars sit at
# about 70 % of that, three about 12 % (at least 8 s) above it, for a clean and faster run.
STAR_TIMES = {1: (35, 70), 2: (30, 55), 3: (50, 85), 4: (40, 75), 5: (40, 70),
              6: (45, 75), 7: (65, 105), 8: (45, 80), 9: (55, 95), 10: (110, 180)}

# =============================================================================================
# Track world
TERRAIN = dict(width=1600, depth=1600, cells=256, tiles=2, maxHeight=170, baseHeight=30, seed=7,
               amplitude=7, featureSize=170, octaves=4, material='grass')

def feature(name, p, shape, radius, height, falloff=None):
    c = {'type': 'TerrainFeature', 'shape': shape, 'radius': radius, 'height': height}
    if falloff is not None: c['falloff'] = falloff
    return o(name, v3(p), comps=[c])

def track_roads():
    roads = []
    for l in sorted(T.TRACK_ROUTES):
        roads.append(o('Road%02d' % l, comps=[
            {'type': 'TerrainPath', 'kind': 'Road', 'route': '#route%d' % l, 'width': 8, 'shoulder': 9, 'lift': 0.08},
            mr('road', ['mud', 'dirt'], width=8)]))
    return roads

def river(name, pts, width, depth, lift):
    return o(name, comps=[{'type': 'TerrainPath', 'kind': 'River', 'width': width, 'depth': depth, 'lift': lift,
                           'shoulder': 8, 'smoothing': 60}, mr('road', ['water', 'sand'], width=width)],
             children=[o('W%02d' % i, v3(p)) for i, p in enumerate(pts)])

def scatter(name, prefab, centre, size, count, seed, clearance=7, spacing=6, keep=None, minScale=0.8, maxScale=1.3, **kw):
    c = {'type': 'PropScatter', 'prefab': 'prefabs/%s.json' % prefab, 'count': count, 'seed': seed,
         'size': [size[0], 0, size[1]], 'spacing': spacing, 'clearance': clearance, 'minScale': minScale,
         'maxScale': maxScale, 'terrain': '#terrain'}
    if keep: c['keepOut'] = keep; c['keepOutRadius'] = kw.pop('keepOutRadius', 25)
    c.update(kw)
    return o(name, v3(centre), comps=[c])

def road_posts():
    """Marker posts on both edges of every track road, a post every 25 m."""
    out = []
    for l in sorted(T.TRACK_ROUTES):
        for side, off in (('L', -5.6), ('R', 5.6)):
            out.append(o('Road%02d%s' % (l, side), comps=[{'type': 'PropLine', 'prefab': 'prefabs/course/road_post.json',
                        'follow': '#road%d' % l, 'offset': off, 'spacing': 25, 'from': 12 if side == 'L' else 25, 'terrain': '#terrain'}]))
    return out

def enviTrack():
    features = [
        feature('Ridge', T.RIDGE, 'Raise', 330, 55),
        feature('Mountain', T.MOUNTAIN, 'Raise', 390, 95),
        feature('Lake', T.LAKE, 'Level', 55, 20, 45),
        feature('Knoll5', (170, -20), 'Raise', 70, 24),
        feature('Knoll7a', (470, -640), 'Raise', 80, 26),
        feature('Knoll7b', (820, -120), 'Raise', 90, 30),
        feature('Knoll8', (-150, -300), 'Raise', 70, 22),
        feature('FarmYard5', (T.BARN5[0], T.BARN5[1]), 'Level', 40, 31, 35),
        feature('Village5', (T.SHOP5[0], T.SHOP5[1]), 'Level', 35, 30, 30),
        feature('FarmYard7', T.FARM7, 'Level', 45, 60, 40),
        feature('Village8', T.SHOP8, 'Level', 35, 29, 30),
        feature('Yard8', T.SHED8, 'Level', 25, 30, 30),
    ]
    terrain = o('Terrain', [0, 0, 0], id='terrain', comps=[dict(type='TerrainGenerator', **TERRAIN)],
        children=[o('Landforms', children=features), o('Rivers', children=[river('River', T.RIVER, 14, 3.2, 1.7), river('Brook', T.BROOK, 8, 2.2, 1.2)]),
                             o('Roads', children=track_roads())])
    # In pieces, like the town's streets, so fog is right across it.
    lake = o('LakeWater', v3(T.LAKE, 23.2), children=[
        o('W%d_%d' % (i, j), [(i - 1.5) * 47.5, 0, (j - 1.5) * 47.5], comps=[mr('plane', 'water', size=[47.5, 1, 47.5])])
        for i in range(4) for j in range(4)])
    dressing = o('Dressing', children=[
        scatter('Trees', 'nature/tree', (-300, -300), (1000, 1000), 170, 11, spacing=9, within=70),
        scatter('TreesEast', 'nature/tree', (450, -380), (700, 820), 120, 18, spacing=9, within=70),
        scatter('AutumnTrees', 'nature/tree_autumn', T.RIDGE, (640, 640), 90, 12, spacing=9, within=70),
        scatter('Pines', 'nature/pine', T.MOUNTAIN, (760, 760), 170, 13, spacing=8, within=70),
        scatter('Rocks', 'nature/rock', (0, 0), (1580, 1580), 110, 14, clearance=9, spacing=10, minScale=0.6, maxScale=1.8, within=60),
        scatter('Bushes', 'nature/bush', (0, -200), (1500, 1100), 140, 15, clearance=5, spacing=5, within=40),
        scatter('HayBales5', 'farm/hay_bale', (T.BARN5[0] - 60, T.BARN5[1] + 40), (80, 60), 14, 16, spacing=5),
        scatter('HayBales7', 'farm/hay_bale', (T.FARM7[0] + 50, T.FARM7[1] + 20), (60, 60), 12, 17, spacing=5),
        o('RoadPosts', children=road_posts()),
        o('FencesL1', comps=[{'type': 'PropLine', 'prefab': 'prefabs/farm/fence.json', 'follow': '#road1', 'offset': -7, 'spacing': 5, 'from': 40, 'to': 880, 'terrain': '#terrain'}]),
        o('FencesL5', comps=[{'type': 'PropLine', 'prefab': 'prefabs/farm/fence.json', 'follow': '#road5', 'offset': 7, 'spacing': 5, 'from': 60, 'to': 420, 'terrain': '#terrain'}]),
        o('FencesL7', comps=[{'type': 'PropLine', 'prefab': 'prefabs/farm/fence.json', 'follow': '#road7', 'offset': -7, 'spacing': 5, 'from': 1200, 'to': 1380, 'terrain': '#terrain'}]),
        o('Farms', comps=[{'type': 'GroundSnap', 'terrain': '#terrain'}], children=[
            inst('farm/farmhouse', 'Farmhouse5', v3((T.BARN5[0] - 70, T.BARN5[1] + 25)), [0, 90, 0]),
            inst('farm/silo', 'Silo5', v3((T.BARN5[0] - 30, T.BARN5[1] - 30))),
            inst('farm/barn', 'Barn7', v3((T.FARM7[0] + 45, T.FARM7[1] - 30)), [0, 200, 0]),
            inst('farm/farmhouse', 'Farmhouse7', v3((T.FARM7[0] - 40, T.FARM7[1] - 35)), [0, 160, 0]),
            inst('farm/silo', 'Silo7', v3((T.FARM7[0] + 15, T.FARM7[1] - 65))),
            inst('farm/water_trough', 'Trough1', v3((-560, -180))),
            inst('city/shop', 'Bakery8', v3((T.SHOP8[0] + 5, T.SHOP8[1] + 30)), [0, 200, 0]),
            inst('city/shop', 'Grocer5', v3((T.SHOP5[0] + 30, T.SHOP5[1] - 5)), [0, 250, 0]),
        ]),
    ])
    # The PropLines follow roads by id.
    for r in terrain['children'][-1]['children']:
        r['id'] = 'road%d' % int(r['name'][4:])
        r2 = {'id': r.pop('id')}; r2.update(r); r.clear(); r.update(r2)
    return o('EnviTrack', id='enviTrack', active=False, children=[terrain, lake, dressing])

# =============================================================================================
# City world
OPEN_BLOCKS = [[3, 4], [5, 2], [1, 6], [6, 6]]

def street_tiles():
    """The town's asphalt again, in tiles a block wide laid just over the generated ground and
    its painted lines: fog is worked out per vertex, and the ground's one box and the lines
    reach far enough that their far corners would wash the whole street out in the sky's
    colour. Dashed centre lines run between the crossings. One mesh and one material each,
    so tiles and dashes draw as two instanced runs."""
    span = C.BLOCKS * C.PITCH + C.STREET + 2 * 60
    n = 10
    t = span / n
    tiles = [box('Tile%d_%d' % (i, j), [(i + 0.5) * t - span / 2, 0.02, (j + 0.5) * t - span / 2], [t, 0.02, t], 'asphalt')
             for i in range(n) for j in range(n)]
    run = C.PITCH - C.STREET - 8  # clear of the zebra crossings
    dashes = []
    for k in range(C.BLOCKS + 1):
        for m in range(C.BLOCKS):
            dashes.append(box('X%d_%d' % (k, m), [C.mid(m), 0.035, C.s(k)], [run, 0.01, 0.2], 'lane_dash'))
            dashes.append(box('Z%d_%d' % (k, m), [C.s(k), 0.035, C.mid(m)], [run, 0.01, 0.2], 'lane_dash', euler=[0, 90, 0]))
    # A zebra on every approach to every crossing; the stripes run along each box's local x,
    # which lies across the street.
    zebras = []
    d = C.STREET / 2 + 2
    for i in range(C.BLOCKS + 1):
        for j in range(C.BLOCKS + 1):
            x, z = C.s(i), C.s(j)
            for n, (dx, dz) in enumerate(((d, 0), (-d, 0), (0, d), (0, -d))):
                yaw = 90 if dx else 0
                zebras.append(box('Z%d_%d_%d' % (i, j, n), [x + dx, 0.035, z + dz], [C.STREET - 2, 0.01, 3], 'zebra', euler=[0, yaw, 0]))
    return o('StreetTiles', children=tiles + [o('CentreLines', children=dashes), o('Zebras', children=zebras)])

def enviCity(keep_clear):
    grid = o('Town', comps=[{'type': 'CityGrid', 'blocksX': C.BLOCKS, 'blocksZ': C.BLOCKS, 'blockSize': C.BLOCK,
                             'streetWidth': C.STREET, 'seed': 21, 'minFloors': 2, 'maxFloors': 11,
                             'buildingMaterials': ['building_brick', 'building_ochre', 'building_concrete',
                                                   'building_cream', 'building_glass'],
                             'lampPrefab': 'prefabs/city/street_lamp.json',
                             'parkedCarPrefabs': ['prefabs/city/parked_car_%s.json' % k for k in 'abcd'],
                             'parkedCarChance': 0.22, 'openBlocks': OPEN_BLOCKS, 'keepClear': keep_clear,
                             'keepClearRadius': 12}])
    sq = (C.mid(3), C.mid(4))
    square = o('Square', v3(sq), children=[
        box('Plaza', [0, 0.16, 0], [56, 0.04, 56], 'plaza'),
        o('Fountain', [0, 0, 0], comps=[solidbox([8, 1.2, 8], [0, 0.6, 0])], children=[
            cyl('Basin', [0, 0.5, 0], 4, 1.0, 'fountain', segments=16),
            o('Water', [0, 1.0, 0], comps=[mr('cylinder', 'water', radius=3.6, height=0.1, segments=16)]),
            cyl('Column', [0, 2.0, 0], 0.5, 3.0, 'fountain', segments=10),
            o('Spray', [0, 3.5, 0], [-90, 0, 0], comps=[{'type': 'ParticleSystem', 'emissionRate': 60, 'startSpeed': 4, 'lifetime': 1.2,
                                                      'startSize': 0.12, 'endSize': 0.2, 'spreadAngle': 20, 'gravityModifier': 1,
                                                      'startColor': [0.8, 0.9, 1, 0.8], 'endColor': [0.8, 0.9, 1, 0.2], 'seed': 9}])]),
        inst('city/shop', 'ShopNorth', [0, 0.15, 21], [0, 180, 0]),
        inst('city/shop', 'ShopWest', [-21, 0.15, 0], [0, 90, 0]),
        inst('city/shop', 'ShopEast', [21, 0.15, 0], [0, 270, 0]),
        inst('city/bench', 'Bench1', [-8, 0.15, -10]), inst('city/bench', 'Bench2', [8, 0.15, -10]),
        inst('nature/tree', 'Tree1', [-20, 0.15, -20]), inst('nature/tree', 'Tree2', [20, 0.15, -20]),
    ])
    park = o('Park', v3((C.mid(1), C.mid(6))), children=[box('Lawn', [0, 0.17, 0], [58, 0.04, 58], 'grass')] + [
        inst('nature/tree', 'Tree%d' % k, [(-20 + 13 * (k % 4)), 0.15, (-20 + 13 * (k // 4))]) for k in range(16) if k not in (5, 6, 9, 10)] + [
        inst('city/bench', 'Bench', [0, 0.15, 0])])
    carpark = o('CarPark', v3((C.mid(5), C.mid(2))), children=[box('Tarmac', [0, 0.17, 0], [58, 0.04, 58], 'asphalt')] + [
        inst('city/parked_car_%s' % 'abcd'[k % 4], 'Parked%d' % k, [-22 + 7 * (k % 7), 0.15, -12 + 24 * (k // 7)], [0, 180 * (k // 7), 0]) for k in range(14)])
    yard = o('Yard', v3((C.mid(6), C.mid(6))), children=[box('Gravel', [0, 0.17, 0], [58, 0.04, 58], 'dirt'),
        inst('farm/shed', 'Depot', [10, 0.15, 10], [0, 180, 0])] + [inst('city/crate', 'Stack%d' % k, [-15 + 2 * k, 0.7, -15]) for k in range(5)])
    # The tram line runs along street z = 0.
    rails = o('TramLine', children=[box('RailN', [0, 0.03, 0.72], [C.s(C.BLOCKS) - C.s(0) + 40, 0.06, 0.12], 'tram_rail'),
                                    box('RailS', [0, 0.03, -0.72], [C.s(C.BLOCKS) - C.s(0) + 40, 0.06, 0.12], 'tram_rail')])
    edge = C.s(C.BLOCKS) + C.STREET / 2 + 60
    farm = o('FarmEdge', [edge + 110, 0, 0], children=[
        o('Field', [0, -0.45, 0], comps=[solidbox([220, 1, 700])], children=[
            box('F%d_%d' % (i, j), [(i - 0.5) * 110, 0, (j - 3) * 100], [110, 1, 100], 'grass') for i in range(2) for j in range(7)]),
        o('Fence', comps=[{'type': 'PropLine', 'prefab': 'prefabs/farm/fence.json', 'path': '#farmFenceLine', 'spacing': 5}]),
        o('FenceLine', id='farmFenceLine', children=[o('A', [edge - 2, 0, -300]), o('B', [edge - 2, 0, 300])]),
        inst('farm/barn', 'Barn', [40, 0, -60], [0, 270, 0]), inst('farm/silo', 'Silo', [60, 0, -20]),
    ] + [inst('farm/hay_bale', 'Bale%d' % k, [-40 + 12 * (k % 5), 0, 60 + 14 * (k // 5)], [0, 20 * k, 0]) for k in range(10)])
    return o('EnviCity', id='enviCity', active=False, children=[grid, street_tiles(), square, park, carpark, yard, rails, farm])

# =============================================================================================
# Levels

def route_obj(l, pts, y=0.0):
    return o('Route', id='route%d' % l, children=[o('P%02d' % i, v3(p, y)) for i, p in enumerate(pts)])

def pose(line, s, side=0.0, fwd=0.0):
    p, d = at(line, s)
    return offset(p, d, side, fwd), heading(d)

def checkpoint(name, line, s, cid=None):
    p, h = pose(line, s)
    d = inst('course/checkpoint', name, v3(p), [0, h, 0])
    if cid: d = {'id': cid, **d}
    return with_gpm(d, 'DestinationPoint')

def finish(name, line, s, fid=None, active=None):
    p, h = pose(line, s)
    d = inst('course/finish', name, v3(p), [0, h, 0])
    if fid: d = {'id': fid, **d}
    if active is not None: d['active'] = active
    return with_gpm(d, 'DestinationPoint')

def win_camera(l, line, s, y=5.0):
    p, h = pose(line, s, 6, 16)
    fp, _ = pose(line, s - 3)
    yaw = math.degrees(math.atan2(fp[0] - p[0], fp[1] - p[1]))
    return o('WinningCamera', v3(p, y), [14, yaw, 0], id='win%d' % l, active=False,
             comps=[{'type': 'Camera', 'fieldOfView': 55, 'farClipPlane': 800, 'depth': 1}])

def start_point(l, line, s=6.0, y=1.2):
    p, h = pose(line, s)
    return o('StartPoint', v3(p, y), [0, h, 0], id='start%d' % l)

def failure_strips(line, s0, s1, side, reason, width=8, every=40, y=1.0):
    """Failure areas along one side of the road; `reason` says what they are on the failed panel."""
    out = []
    s = s0
    k = 0
    while s < s1:
        p, h = pose(line, s + every / 2, side)
        out.append(with_gpm(inst('course/failure_area', 'Edge%02d' % k, v3(p, y), [0, h, 0],
                                 override={'BoxCollider.size': [width, 5, every + 2], 'DestinationPoint.failReason': reason}), 'DestinationPoint'))
        s += every; k += 1
    return out

def obstacle_rocks(line, spots):
    return [with_gpm(inst('course/obstacle_rock', 'Rock%02d' % k, v3(pose(line, s, side)[0], 0.4)), 'Obstacles')
            for k, (s, side) in enumerate(spots)]

def barriers(line, spots, y=0.85):
    return [with_gpm(inst('course/barrier', 'Barrier%02d' % k, v3(pose(line, s, side)[0], y), [0, pose(line, s)[1], 0]), 'Obstacles')
            for k, (s, side) in enumerate(spots)]

def walker_path(name, pts, y=0.6):
    return o(name, children=[o('W%02d' % i, v3(p, y)) for i, p in enumerate(pts)])

def sheep_flock(name, path_id, path_pts, count, spacing=2.4, speed=1.4, lead=None):
    """Sheep in a file behind the first waypoint, each walking the shared path."""
    a, b = path_pts[0], path_pts[1]
    d = (b[0] - a[0], b[1] - a[1]); L = math.hypot(*d); u = (d[0] / L, d[1] / L)
    sheep = []
    for k in range(count):
        p = (a[0] - u[0] * spacing * k + (0.8 if k % 2 else -0.8) * u[1], a[1] - u[1] * spacing * k - (0.8 if k % 2 else -0.8) * u[0])
        s = inst('hazards/sheep', 'Sheep%d' % k, v3(p, 0.6), [0, heading(u), 0])
        with_gpm(s, 'Obstacles')
        if MACHINES:
            s['override']['MyWayPoint.path'] = '#' + path_id
            s['override']['MyWayPoint.speed'] = speed * (1 + 0.04 * (k % 3))
        sheep.append(s)
    path = walker_path('Path', path_pts)
    path['id'] = path_id
    path = {'id': path.pop('id'), **path}
    return o(name, children=sheep + [path])

def stone_fall(name, line, s, side, count=6, spread=10, up=30, push=2.5, radius=50, seed=1):
    """Stones held on the slope `side` of the road until the vehicle comes within `radius`."""
    p, h = pose(line, s)
    _, d = at(line, s)
    r = right_of(d)
    sgn = 1 if side > 0 else -1
    stones = []
    for k in range(count):
        f = (k - (count - 1) / 2) / max(count - 1, 1) * spread * 2
        lat = sgn * (up + (k % 3) * 4)
        q = offset(p, d, lat, f)
        # placed under the fall, which stands on the road at p
        stones.append(inst('hazards/stone', 'Stone%d' % k, v3((q[0] - p[0], q[1] - p[1]), 0.9),
                           scale=[1 + 0.15 * (k % 3)] * 3))
    pushv = [-r[0] * sgn * push, 0, -r[1] * sgn * push]
    return o(name, v3(p), comps=[{'type': 'GroundSnap', 'terrain': '#terrain'},
                                 {'type': 'ProximityRelease', 'radius': radius, 'push': pushv}], children=stones)

def fire_instance(kind, name, pos, yaw, fid):
    d = inst('fire/' + kind, name, v3(pos), [0, yaw, 0])
    d = {'id': fid, **d}
    if MACHINES:
        with_gpm(d, 'MyParticleSystem')
    return d

def water_controls():
    comps = [{'type': 'ActivateWith', 'targets': ['#waterButton']}]
    if MACHINES:
        comps.append({'type': 'FireInReach', 'button': '#waterButton'})
    return o('WaterControls', comps=comps)

def snap_group(name, children, mode='Children'):
    comps = [{'type': 'GroundSnap', 'terrain': '#terrain'}]
    if mode != 'Children': comps[0]['targets'] = mode
    return o(name, comps=comps, children=children)

def level_root(l, children):
    return o('Level%02d' % l, id='level%d' % l, active=False, children=children)

def route_line(pts):
    return smooth(pts)

refs = {}  # LevelManager hazard fields -> ids

def side_toward(line, s, target):
    p, d = at(line, s)
    r = right_of(d)
    return 1 if (target[0] - p[0]) * r[0] + (target[1] - p[1]) * r[1] > 0 else -1

def level1():
    pts = T.L1; line = route_line(pts); L = length(line)
    river_side = side_toward(line, 300, smooth(T.RIVER)[len(smooth(T.RIVER)) // 3])
    far = -river_side
    def across(s, start_far, end_near):
        p, d = at(line, s)
        return [offset(p, d, far * start_far), offset(p, d, far * 8), offset(p, d, -far * 4), offset(p, d, -far * end_near)]
    a_path = across(390, 11, 10)
    p, d = at(line, 640)
    b_path = [offset(p, d, far * 62, -40), offset(p, d, far * 30, -10), offset(p, d, far * 8, 2), offset(p, d, -far * 4, 4), offset(p, d, -far * 10, 6)]
    sheep = o('Sheep', id='sheep1', active=False, children=[
        snap_group('FlockA', [sheep_flock('Walkers', 'sheepPath1a', a_path, 5)], 'Descendants'),
        snap_group('FlockB', [sheep_flock('Walkers', 'sheepPath1b', b_path, 6)], 'Descendants')])
    refs['level1Sheeps'] = '#sheep1'
    return level_root(1, [level1_farm(line, far)] + [
        route_obj(1, pts),
        snap_group('Course', [start_point(1, line), checkpoint('Checkpoint1', line, 290), checkpoint('Checkpoint2', line, 590),
                              finish('Finish', line, L - 25), win_camera(1, line, L - 25)] +
                   [inst('course/danger_sign', 'Sign%d' % k, v3(pose(line, s, river_side * 8)[0]), [0, pose(line, s)[1] + 90, 0]) for k, s in enumerate((120, 460, 760))]),
        snap_group('RiverBank', failure_strips(line, 20, L - 10, river_side * 14, 'river')),
        snap_group('Obstacles', obstacle_rocks(line, [(200, far * 6), (520, far * 6.2), (820, river_side * 6)])),
        sheep])

level1_spots = {}  # for the audit below

def level1_farm(line, far):
    """Something to see on the first drive, on the side away from the river: a farm with a lit
    yard, then a fenced field of grazing sheep, the same sheep that cross the road later."""
    p, h = pose(line, 180, far * 36)
    road, _ = pose(line, 165)
    facing = heading((road[0] - p[0], road[1] - p[1]))  # the front and its lit windows to the road
    lit = {'WindowL/MeshRenderer.materials': ['lamp_glow'], 'WindowR/MeshRenderer.materials': ['lamp_glow']}
    yard = [inst('farm/farmhouse', 'Farmhouse', [0, 0, 0], [0, facing, 0], override=lit),
            inst('farm/barn', 'Barn', [18 * far, 0, 14], [0, h, 0]),
            inst('farm/silo', 'Silo', [-12 * far, 0, 16]),
            o('YardLight', [4 * far, 5, -8], comps=[{'type': 'Light', 'color': [1, 0.82, 0.55], 'intensity': 3, 'range': 30,
                                                     'halo': True, 'nightOnly': True}]),
            box('Lamp', [4 * far, 4.9, -8], [0.5, 0.3, 0.5], 'lamp_glow'),
            cyl('LampPost', [4 * far, 2.4, -8], 0.1, 4.8, 'lamp_post', segments=6)]
    yard += [inst('farm/hay_bale', 'Bale%d' % k, [(-6 + 3 * k) * far, 0, -14 - (k % 2) * 2], [0, 15 * k, 0]) for k in range(5)]
    fq, fh = pose(line, 500, far * 30)
    level1_spots.update({'Farmhouse1': p, 'SheepField1': fq})
    field = []
    for k in range(9):
        sx, sz = ((k * 37) % 24) - 12, ((k * 53) % 16) - 8
        field.append(inst('farm/grazing_sheep', 'Sheep%d' % k, [sx, 0, sz], [0, (k * 71) % 360, 0]))
    for side in (-1, 1):
        for j in range(6):
            field.append(inst('farm/fence', 'FenceX%d_%d' % (side + 1, j), [-12.5 + 5 * j, 0, 11 * side], [0, 90, 0]))
        for j in range(4):
            field.append(inst('farm/fence', 'FenceZ%d_%d' % (side + 1, j), [15 * side, 0, -7.5 + 5 * j]))
    snap = [{'type': 'GroundSnap', 'terrain': '#terrain'}]
    return o('Scenery', children=[o('Farm', v3(p), comps=snap, children=yard),
                                  o('SheepField', v3(fq), [0, fh, 0], comps=snap, children=field)])

def level3():
    pts = T.L3; line = route_line(pts); L = length(line)
    inner = side_toward(line, 400, T.RIDGE)
    stones = o('Stones', id='stones3', active=False, children=[
        stone_fall('FallA', line, 330, inner, seed=1), stone_fall('FallB', line, 620, inner, count=7, seed=2)])
    refs['level3Stones'] = '#stones3'
    return level_root(3, [
        route_obj(3, pts),
        snap_group('Course', [start_point(3, line), checkpoint('Checkpoint1', line, 240), checkpoint('Checkpoint2', line, 540),
                              finish('Finish', line, L - 20), win_camera(3, line, L - 20)] +
                   [inst('course/danger_sign', 'Sign%d' % k, v3(pose(line, s, -inner * 8)[0]), [0, pose(line, s)[1] + 90, 0]) for k, s in enumerate((420, 600, 760))]),
        snap_group('CliffEdge', failure_strips(line, 380, L - 30, -inner * 14, 'cliff')),
        snap_group('Obstacles', obstacle_rocks(line, [(150, inner * 6), (470, inner * 6.5), (700, inner * 6)])),
        stones])

def fire_stop(line_pts, gap):
    """Where a fire stands straight ahead of the end of a leg, `gap` metres beyond it."""
    line = smooth(line_pts)
    p, d = at(line, length(line))
    return (p[0] + d[0] * gap, p[1] + d[1] * gap), heading(d)

def level5():
    part1 = T.L5; part2 = T.L5_AFTER
    pts = part1 + part2[1:]; line = route_line(pts); L = length(line)
    barn, h1 = fire_stop(part1, 26)
    shop, h2 = fire_stop(pts, 21)
    L1 = length(smooth(part1))
    knoll_side = side_toward(line, 260, (170, -20))
    refs['level5Stones'] = '#stones5'; refs['level5Sheeps'] = '#sheep5'
    p, d = at(line, L1 + 80)
    far = -side_toward(line, L1 + 80, barn)
    sheep_pts = [offset(p, d, far * 14, 10), offset(p, d, far * 6, 4), offset(p, d, -far * 4, 2), offset(p, d, -far * 14, 0)]
    return level_root(5, [
        route_obj(5, pts),
        snap_group('Course', [start_point(5, line), checkpoint('Checkpoint1', line, 180), checkpoint('Checkpoint2', line, L1 + 30),
                              win_camera(5, line, L - 5)]),
        snap_group('Fires', [fire_instance('barn_fire', 'BurningBarn', barn, h1 + 180, 'fire5a'),
                             fire_instance('shop_fire', 'BurningShop', shop, h2 + 180, 'fire5b')]),
        snap_group('Ditch', failure_strips(line, 300, 500, -knoll_side * 15, 'ditch')),
        snap_group('Obstacles', obstacle_rocks(line, [(120, knoll_side * 6), (400, -knoll_side * 6)])),
        o('Stones', id='stones5', active=False, children=[stone_fall('Fall', line, 270, knoll_side, count=6, up=26)]),
        o('Sheep', id='sheep5', active=False, children=[snap_group('Flock', [sheep_flock('Walkers', 'sheepPath5', sheep_pts, 5)], 'Descendants')]),
        water_controls()])

def level7():
    pts = T.L7; line = route_line(pts); L = length(line)
    # The bush fire burns beside the road on the outside of the long right-hand bend, clear
    # of the lane: a vehicle turns in to spray it and drives on past its charred box.
    s_fire = 545
    p, d = at(line, s_fire)
    bush = offset(p, d, -9)
    refs.update({'level7Stones1': '#stones7a', 'level7Stones2': '#stones7b', 'level7Sheeps': '#sheep7'})
    sideA = side_toward(line, 360, (470, -640))
    sideB = side_toward(line, 800, (820, -120))
    p3, d3 = at(line, 1230)
    sheep_pts = [offset(p3, d3, 24, 10), offset(p3, d3, 7, 4), offset(p3, d3, -4, 2), offset(p3, d3, -16, 0)]
    brook_cross = crossing(line, smooth(T.BROOK))
    bridge = []
    if brook_cross is not None:
        bp, bh = pose(line, brook_cross)
        bridge = [inst('course/chain_bridge', 'ChainBridge', v3(bp, 0.08), [0, bh, 0])]
    return level_root(7, [
        route_obj(7, pts),
        snap_group('Course', [start_point(7, line), checkpoint('Checkpoint1', line, 280), checkpoint('Checkpoint2', line, 700),
                              checkpoint('Checkpoint3', line, 1120), finish('Finish', line, L - 20), win_camera(7, line, L - 20)]),
        o('Bridges', comps=[{'type': 'GroundSnap', 'terrain': '#terrain', 'alignToSlope': True}], children=bridge),
        snap_group('Fires', [fire_instance('bush_fire', 'BushFire', bush, 0, 'fire7')]),
        snap_group('Drop', failure_strips(line, 880, 1080, sideB * 15, 'cliff')),
        snap_group('Obstacles', obstacle_rocks(line, [(180, -sideA * 6), (640, sideB * 6), (1000, -sideB * 6)])),
        o('StonesA', id='stones7a', active=False, children=[stone_fall('Fall', line, 370, sideA, count=6, up=28)]),
        o('StonesB', id='stones7b', active=False, children=[stone_fall('Fall', line, 800, sideB, count=7, up=28)]),
        o('Sheep', id='sheep7', active=False, children=[snap_group('Flock', [sheep_flock('Walkers', 'sheepPath7', sheep_pts, 6)], 'Descendants')]),
        water_controls()])

def crossing(line, other):
    best = None
    s_acc = along(line)
    for i in range(len(line) - 1):
        a, b = line[i], line[i + 1]
        for j in range(len(other) - 1):
            c, e = other[j], other[j + 1]
            den = (b[0] - a[0]) * (e[1] - c[1]) - (b[1] - a[1]) * (e[0] - c[0])
            if abs(den) < 1e-9: continue
            t = ((c[0] - a[0]) * (e[1] - c[1]) - (c[1] - a[1]) * (e[0] - c[0])) / den
            u = ((c[0] - a[0]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[0] - a[0])) / den
            if 0 <= t <= 1 and 0 <= u <= 1:
                return s_acc[i] + t * dist(a, b)
    return best

def level8():
    part1 = T.L8; pts = part1 + T.L8_AFTER[1:]; line = route_line(pts); L = length(line)
    shed, h1 = fire_stop(part1, 20)
    shop, h2 = fire_stop(pts, 21)
    L1 = length(smooth(part1))
    side = side_toward(line, 330, (-150, -300))
    p, d = at(line, L1 + 120)
    sheep_pts = [offset(p, d, -22, 12), offset(p, d, -7, 5), offset(p, d, 4, 2), offset(p, d, 16, 0)]
    refs['level8Stones'] = '#stones8'; refs['level8Sheeps'] = '#sheep8'
    return level_root(8, [
        route_obj(8, pts),
        snap_group('Course', [start_point(8, line), checkpoint('Checkpoint1', line, 250), checkpoint('Checkpoint2', line, L1 + 40),
                              win_camera(8, line, L - 5)]),
        snap_group('Fires', [fire_instance('shed_fire', 'BurningShed', shed, h1 + 180, 'fire8a'),
                             fire_instance('shop_fire', 'BurningShop', shop, h2 + 180, 'fire8b')]),
        snap_group('Ditch', failure_strips(line, 420, 600, -side * 15, 'ditch')),
        snap_group('Obstacles', obstacle_rocks(line, [(160, -side * 6), (520, side * 6), (780, -side * 6)])),
        o('Stones', id='stones8', active=False, children=[stone_fall('Fall', line, 340, side, count=6, up=26)]),
        o('Sheep', id='sheep8', active=False, children=[snap_group('Flock', [sheep_flock('Walkers', 'sheepPath8', sheep_pts, 5)], 'Descendants')]),
        water_controls()])

def level10():
    pts = T.L10; line = route_line(pts); L = length(line)
    n = 11
    cps = [L * (k + 1) / (n + 1.3) for k in range(n)]
    objects = []
    for k, s in enumerate(cps):
        s_obj = s + 70
        p, h = pose(line, s_obj)
        gid = 'guide%d' % (k + 1)
        if k == 5:
            objects.append(o('Guide%02d' % (k + 1), v3(p, 0.02), [0, h, 0], id=gid, active=False, children=[inst('course/ramp', 'Ramp')]))
        elif k == 8:
            objects.append(o('Guide%02d' % (k + 1), v3(p, 0.08), [0, h, 0], id=gid, active=False, children=[inst('course/bridge', 'Bridge')]))
        else:
            # two arrows on the outside of the road, pointing the way
            q, hh = pose(line, s_obj, 7.5)
            q2, hh2 = pose(line, s_obj + 25, 7.5)
            objects.append(o('Guide%02d' % (k + 1), v3(q), id=gid, active=False,
                             comps=[{'type': 'GroundSnap', 'terrain': '#terrain'}], children=[
                inst('course/guide_arrow', 'Arrow', [0, 0, 0], [0, hh - 90, 0]),
                inst('course/guide_arrow', 'Arrow2', [q2[0] - q[0], 0, q2[1] - q[1]], [0, hh2 - 90, 0])]))
    refs['level10Objects'] = ['#guide%d' % (k + 1) for k in range(n)]
    refs['level10FinishLine'] = '#finish10'
    outer = -side_toward(line, 1200, T.MOUNTAIN)
    return level_root(10, [
        route_obj(10, pts),
        snap_group('Course', [start_point(10, line)] + [checkpoint('Checkpoint%02d' % (k + 1), line, s) for k, s in enumerate(cps)] +
                   [finish('FinishLine', line, L - 15, fid='finish10', active=False), win_camera(10, line, L - 15)]),
        o('Guides', comps=[{'type': 'GroundSnap', 'terrain': '#terrain', 'alignToSlope': True}], children=objects),
        snap_group('Cliffs', failure_strips(line, 900, L - 40, outer * 15, 'cliff')),
        snap_group('LakeShore', [with_gpm(inst('course/failure_area', 'Lake', v3(T.LAKE, 0.5), override={'BoxCollider.size': [120, 6, 120], 'DestinationPoint.failReason': 'lake'}), 'DestinationPoint')]),
        snap_group('Obstacles', obstacle_rocks(line, [(300, -outer * 6), (900, -outer * 6.5), (1500, -outer * 6), (2100, -outer * 6)])),
    ])

# ---- city levels ----------------------------------------------------------------------------
def city_barriers(line, spots):
    return barriers(line, spots, y=0.85)

def rammables(line, spots):
    out = []
    for k, (s, side, kind) in enumerate(spots):
        p, h = pose(line, s, side)
        if kind == 'crates':
            for j in range(3):
                out.append(inst('city/crate', 'Crate%02d_%d' % (k, j), v3(offset(p, at(line, s)[1], (j - 1) * 1.2), 0.56 if j != 1 else 0.56), [0, h, 0]))
            out.append(inst('city/crate', 'Crate%02d_top' % k, v3(p, 1.67), [0, h + 20, 0]))
        else:
            for j in range(4):
                out.append(inst('city/cone', 'Cone%02d_%d' % (k, j), v3(offset(p, at(line, s)[1], (j - 1.5) * 1.6), 0.4)))
    return out

def pigeons(name, fid, pid, line, s, side, count=8, seed=1):
    p, h = pose(line, s, side)
    _, d = at(line, s)
    birds = []
    for k in range(count):
        q = offset(p, d, ((k * 7) % 5 - 2) * 0.8, ((k * 3) % 4 - 1.5) * 1.1)
        birds.append(inst('hazards/pigeon', 'Pigeon%d' % k, v3(q, 0.02), [0, (k * 47) % 360, 0]))
    away = right_of(d) if side >= 0 else (-right_of(d)[0], -right_of(d)[1])
    flock = o(name + 'Flock', id=fid, children=birds)
    go = o(name, id=pid, active=False, comps=[{'type': 'FlyAway', 'flock': '#' + fid, 'direction': [away[0] + d[0] * 0.5, 0, away[1] + d[1] * 0.5],
                                              'speed': 7, 'climb': 3.5, 'lifetime': 9, 'seed': seed}])
    return [flock, go]

def closed_street(name, corner, direction, k):
    """A fence across a side street 20 m in from the crossing, and a failure area behind it."""
    cx, cz = corner
    dx, dz = direction
    fence_at = (cx + dx * 22, cz + dz * 22)
    area_at = (cx + dx * 36, cz + dz * 36)
    yaw = heading((dx, dz))
    return [inst('course/road_closed', '%sFence%d' % (name, k), v3(fence_at), [0, yaw, 0]),
            with_gpm(inst('course/failure_area', '%sArea%d' % (name, k), v3(area_at, 1), [0, yaw, 0],
                          override={'BoxCollider.size': [12, 5, 20], 'DestinationPoint.failReason': 'closedRoad'}), 'DestinationPoint')]

def city_closures(corners, picks):
    out = []
    for k, i in enumerate(picks):
        a, c, b = corners[i - 1], corners[i], corners[i + 1]
        d_in = ((c[0] - a[0]), (c[1] - a[1])); L = math.hypot(*d_in); d_in = (round(d_in[0] / L), round(d_in[1] / L))
        out += closed_street('Closed', c, d_in, k)
    return out

def traffic(name, loop, speed, start_at=0, kind='traffic_car'):
    d = inst('city/' + kind, name, v3(loop[0]), override={'LineMover.points': [v3(p) for p in loop], 'LineMover.speed': speed,
                                                          'LineMover.startAt': start_at})
    return with_gpm(d, 'Obstacles')

def block_loop(i, j, lane=3.5):
    """Clockwise round block (i, j) in the right-hand lane."""
    x0, x1, z0, z1 = C.s(i) - lane, C.s(i + 1) + lane, C.s(j) - lane, C.s(j + 1) + lane
    # driving on the right, going round clockwise seen from above keeps the block on the right
    return [(x0, z0), (x0, z1), (x1, z1), (x1, z0)]

def city_level(l, extra, finish_kind='finish'):
    corners = C.CITY_CORNERS[l]; pts = C.CITY_ROUTES[l]; line = route_line(pts); L = length(line)
    course = [start_point(l, line, 6, 1.2), win_camera(l, line, L - 15)]
    if finish_kind == 'finish':
        course.append(finish('Finish', line, L - 15))
    return level_root(l, [route_obj(l, pts)] + [o('Course', children=course)] + extra(line, L, corners))

def barrier_pole(line, s):
    p, h = pose(line, s, -5.5)
    return {'id': 'carParkBarrier', **inst('city/barrier_pole', 'CarParkBarrier', v3(p, 0.15), [0, h, 0])}

def traffic_lights(corners):
    out = []
    for k, c in enumerate(corners[1:-1]):
        out.append(inst('city/traffic_light', 'Signal%d' % k, v3((c[0] + 8.5, c[1] + 8.5), 0.15), [0, 225, 0]))
    return out

def level2():
    def extra(line, L, corners):
        fl = pigeons('Pigeons', 'pigeonFlock2', 'pigeons2', line, 60, 0, 10)
        refs['level2Pigeons'] = '#pigeons2'
        return [
            o('Closures', children=city_closures(corners, [2, 5, 8])),
            o('Roadworks', children=city_barriers(line, [(160, 4.8), (420, -4.8), (610, 4.8), (780, -4.8)])),
            o('Rammables', children=rammables(line, [(120, 0, 'crates'), (260, 0, 'cones'), (370, 0, 'crates'), (520, 0, 'cones'), (700, 0, 'crates'), (850, 0, 'cones')])),
            o('Traffic', children=[traffic('Car1', block_loop(2, 4), 7), traffic('Car2', block_loop(4, 2), 6, 60),
                                   traffic('Car3', block_loop(6, 5), 7, 120)]),
            barrier_pole(line, 470),
            o('Signals', children=traffic_lights(corners)),
            o('Birds', children=fl)]
    return city_level(2, extra)

def level4():
    def extra(line, L, corners):
        fl = pigeons('Pigeons', 'pigeonFlock4', 'pigeons4', line, 70, 0, 9, seed=4)
        refs['level4Pigeons'] = '#pigeons4'
        tram = inst('city/tram', 'Tram', v3((C.s(0) - 10, 0)), [0, 90, 0], override={
            'LineMover.points': [v3((C.s(0) - 10, 0)), v3((C.s(C.BLOCKS) + 10, 0))], 'LineMover.speed': 9})
        with_gpm(tram, 'Obstacles')
        arrows = []
        for k, i in enumerate((1, 3, 5, 7)):
            c = corners[i]; a = corners[i - 1]
            d_in = (c[0] - a[0], c[1] - a[1]); Ld = math.hypot(*d_in); d_in = (d_in[0] / Ld, d_in[1] / Ld)
            b = corners[i + 1]; d_out = (b[0] - c[0], b[1] - c[1]); Lo = math.hypot(*d_out); d_out = (d_out[0] / Lo, d_out[1] / Lo)
            yaw = heading((-d_in[0], -d_in[1]))
            turn_right = (d_in[0] * d_out[1] - d_in[1] * d_out[0]) < 0
            # on the far corner of the crossing, facing the incoming car, arrows pointing the turn
            board = (c[0] + (d_in[0] - d_out[0]) * 8.8, c[1] + (d_in[1] - d_out[1]) * 8.8)
            arrows.append(inst('city/arrow_board', 'TurnBoard%d' % k, v3(board, 0.15),
                               [0, yaw + (0 if turn_right else 180), 0]))
        police = inst('city/police_car', 'PoliceCar', v3((C.s(5) + 5.6, C.s(4) + 20)), [0, 180, 0])
        return [
            o('Closures', children=city_closures(corners, [2, 4, 6])),
            o('Roadworks', children=city_barriers(line, [(200, 4.8), (480, -4.8), (760, 4.8), (950, -4.8)])),
            o('Rammables', children=rammables(line, [(150, 0, 'cones'), (330, 0, 'crates'), (560, 0, 'cones'), (820, 0, 'crates')])),
            tram, police, o('TurnBoards', children=arrows), o('Birds', children=fl)]
    return city_level(4, extra)

def level6():
    def extra(line, L, corners):
        fl = pigeons('Pigeons', 'pigeonFlock6', 'pigeons6', line, 80, 0, 9, seed=6)
        refs['level6Pigeons'] = '#pigeons6'
        walkers = []
        for k, s in enumerate((230, 520, 860, 1180)):
            p, d = at(line, s)
            a = offset(p, d, -9, 0); b = offset(p, d, 9, 0)
            pid = 'crossing6_%d' % k
            ped = inst('city/pedestrian' + ('_2' if k % 2 else ''), 'Walker%d' % k, v3(a, 0.15), [0, heading(right_of(d)), 0])
            if MACHINES:
                ped['override'] = {'MyWayPoint.path': '#' + pid, 'MyWayPoint.reverse': True}
            with_gpm(ped, 'Body/Obstacles')
            path = {'id': pid, **o('Crossing%d' % k, children=[o('A', v3(a, 0.15)), o('B', v3(b, 0.15))])}
            walkers += [ped, path]
        return [
            o('Closures', children=city_closures(corners, [2, 5, 8])),
            o('Roadworks', children=city_barriers(line, [(300, 4.8), (640, -4.8), (1000, 4.8), (1300, -4.8)])),
            o('Rammables', children=rammables(line, [(160, 0, 'crates'), (420, 0, 'cones'), (760, 0, 'crates'), (1100, 0, 'cones')])),
            o('Pedestrians', children=walkers),
            o('Traffic', children=[traffic('Car1', block_loop(1, 3), 7), traffic('Car2', block_loop(5, 5), 7, 100),
                                   traffic('Car3', block_loop(3, 1), 6, 40)]),
            o('Birds', children=fl)]
    return city_level(6, extra)

def level9():
    def extra(line, L, corners):
        birds = []
        cps = []
        for k, s in enumerate((520, 1150, 1800)):
            fl = pigeons('Pigeons%d' % (k + 1), 'pigeonFlock9_%d' % (k + 1), 'pigeons9_%d' % (k + 1), line, s + 70, 0, 8, seed=9 + k)
            refs['level9Pigeon%d' % (k + 1)] = '#pigeons9_%d' % (k + 1)
            birds += fl
            cps.append(checkpoint('Checkpoint%d' % (k + 1), line, s))
        p, h = pose(line, L - 8)
        mark = with_gpm(inst('course/parking_mark', 'ParkingMark', v3(p, 0.02), [0, h, 0]), 'Obstacles')
        return [
            o('Checkpoints', children=cps),
            o('Closures', children=city_closures(corners, [3, 6, 9, 12])),
            o('Roadworks', children=city_barriers(line, [(300, 4.8), (700, -4.8), (1300, 4.8), (1600, -4.8), (2100, 4.8)])),
            o('Rammables', children=rammables(line, [(200, 0, 'crates'), (650, 0, 'cones'), (1000, 0, 'crates'), (1450, 0, 'cones'), (1950, 0, 'crates'), (2250, 0, 'cones')])),
            o('Birds', children=birds), o('End', children=[mark])]
    return city_level(9, extra, finish_kind='none')

# =============================================================================================
# HUD, panels, briefing

def hud():
    return o('HUD', id='hud', comps=[{'type': 'Canvas', 'sortOrder': 0}], children=[
        o('Countdown', comps=[rect((0.5, 0), (0.5, 0), (0, 14), (230, 70)), image('', DARK)], children=[
            o('Time', id='timerText', comps=[rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), (1, 1)), text('2:10', 46, GOLD)])]),
        # Which way the road goes next, under the countdown: where the road is hard to read,
        # on the track at night and in the town.
        o('RouteHint', comps=[rect((0.5, 0), (0.5, 0), (0, 94), (66, 66)), image('circle', DARK, raycastTarget=False),
                              {'type': 'RouteHint', 'arrow': '#routeArrow', 'routes': ['#route%d' % l for l in range(1, 11)],
                               'levels': [1, 2, 4, 6, 8, 9, 10]}], children=[
            o('Arrow', id='routeArrow', comps=[rect((0, 0), (0.5, 0.5), (0, 0), (-18, -18), (1, 1)),
                                               image('arrow_up', GOLD, raycastTarget=False)])]),
        button('Pause', (20, 20), (86, 86), 'pause', [bind('pauseGame')], anchor=(0, 0), pivot=(0, 0)),
        button('ResetCar', (-20, 20), (86, 86), 'car', [bind('resetCar')], anchor=(1, 0), pivot=(1, 0)),
        button('ChangeControls', (-122, 20), (86, 86), 'buttons', [bind('changeControls')], anchor=(1, 0), pivot=(1, 0), id='controlsBtn'),
        o('Driving', comps=[rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), (1, 1)),
                            {'type': 'MobileControls', 'touchButtons': '#touchButtons', 'steeringWheel': '#steeringWheel',
                             'mirrorable': ['#touchButtons', '#steeringWheel', '#accelerate', '#brake', '#waterButton']}], children=[
            # The arrows are one group, so that mirroring moves them together and keeps left on the left.
            o('TouchButtons', id='touchButtons', comps=[rect((0, 1), (0, 1), (30, -30), (320, 150))], children=[
                o('Left', comps=[rect((0, 0), (0, 0), (0, 0), (150, 150)), image('arrow_left', [1, 1, 1, 0.85]),
                                 {'type': 'AxisButton', 'axis': 'Steer', 'value': -1}]),
                o('Right', comps=[rect((0, 0), (0, 0), (170, 0), (150, 150)), image('arrow_right', [1, 1, 1, 0.85]),
                                  {'type': 'AxisButton', 'axis': 'Steer', 'value': 1}])]),
            o('SteeringWheel', id='steeringWheel', comps=[rect((0, 1), (0, 1), (34, -24), (270, 270)), image('wheel', [1, 1, 1, 0.9]),
                                                          {'type': 'SteeringWheel', 'axis': 'Steer', 'maxAngle': 180}]),
            o('Accelerate', id='accelerate', comps=[rect((1, 1), (1, 1), (-30, -30), (140, 200)), image('pedal', [0.62, 0.92, 0.5, 0.92]),
                                   {'type': 'AxisButton', 'axis': 'Accelerate', 'value': 1}]),
            o('Brake', id='brake', comps=[rect((1, 1), (1, 1), (-190, -30), (140, 160)), image('brake', [1, 0.56, 0.5, 0.92]),
                              {'type': 'AxisButton', 'axis': 'Brake', 'value': 1}]),
            o('WaterButton', id='waterButton', active=False, comps=[rect((1, 1), (1, 1), (-70, -262), (130, 130)),
                                                                   image('water', [0.4, 0.75, 1, 1]),
                                                                   {'type': 'AxisButton', 'axis': 'Water', 'value': 1}]),
            # Above the brake pedal, clear of the water button.
            o('Speed', comps=[rect((1, 1), (1, 1), (-190, -202), (140, 52)), image('', DARK, raycastTarget=False)], children=[
                o('Value', comps=[rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), (1, 1)), text('0 km/h', 28, WHITE),
                                  {'type': 'SpeedReadout'}])])])])

def panels():
    cancel = [0.75, 0.78, 0.82, 1]
    pause = panel('PausePanel', 'pausePanel', 'Paused', [
        round_button('Resume', -210, 40, 'play', [bind('resumeGame')], 'Resume'),
        round_button('Restart', -70, 40, 'restart', [bind('restartGameWithAd')], 'Restart'),
        round_button('Levels', 70, 40, 'star', [bind('gotoLevelSelection')], 'Levels'),
        round_button('Home', 210, 40, 'home', [bind('toMainMenuWithAd')], 'Menu'),
        button('SettingsButton', (250, -178), (76, 76), 'gear', [bind('open', comp='SettingsPanel', target='#settings')],
               color=[0.98, 0.72, 0.18, 1])])
    # In a tall card: the title at -220, one or two lines under it, the buttons at ROW, the ad below.
    row = -10
    fail = panel('LevelFailPanel', 'failPanel', 'Level Failed', [
        round_button('Restart', -150, row, 'restart', [bind('restartGame')], 'Try again'),
        round_button('Skip', 0, row, 'video', [bind('toggleConfirmPanel', True)], 'Skip level'),
        round_button('Home', 150, row, 'home', [bind('toMainMenu')], 'Menu')],
        extra=[o('Reason', id='failReason', comps=[rect((0.5, 0.5), (0.5, 0.5), (0, -152), (600, 44)), text('', 32)]),
               o('Tip', id='failTip', comps=[rect((0.5, 0.5), (0.5, 0.5), (0, -112), (600, 34)), text('', 24, [0.8, 0.85, 0.92, 1])])],
        tall=True)
    confirm = panel('ConfirmPanel', 'confirmPanel', 'Skip this level?', [
        round_button('Watch', -90, row, 'video', [bind('showRewardedAd')], 'Watch a video'),
        round_button('Back', 90, row, 'cross', [bind('toggleConfirmPanel', False)], 'Back')],
        extra=[label('Explain', (0, -140), (560, 40), 'Watch a short video and the next level opens.', 24),
               o('RewardText', id='rewardText', comps=[rect((0.5, 0.5), (0.5, 0.5), (0, 96), (560, 34)), text('', 24, GOLD)])],
        tall=True)
    # The complete card has three lines above its buttons: the stars, the coins, the time left.
    complete_row = 22
    stars = [o('Star%d' % k, id='completeStar%d' % k, comps=[rect((0.5, 0.5), (0.5, 0.5), (-64 + 64 * (k - 1), -165), (52, 52)),
                                                             image('star', [0, 0, 0, 0.45], raycastTarget=False)])
             for k in range(1, 4)]
    complete = panel('LevelCompletePanel', 'completePanel', 'Level Complete!', [
        round_button('Next', -240, complete_row, 'play', [bind('restartGameWithAd')], 'Next level', id='nextBtn'),
        round_button('Replay', -120, complete_row, 'restart', [bind('restartGame')], 'Replay'),
        round_button('Garage', 0, complete_row, 'car', [bind('toVehicleSelection')], 'Garage'),
        round_button('Levels', 120, complete_row, 'star', [bind('gotoLevelSelection')], 'Levels'),
        round_button('Home', 240, complete_row, 'home', [bind('toMainMenu')], 'Menu')],
        extra=stars + [
               o('Coin', comps=[rect((0.5, 0.5), (0.5, 0.5), (-150, -110), (52, 52)), image('coin')]),
               o('RewardCoins', id='rewardCoins', comps=[rect((0.5, 0.5), (0.5, 0.5), (30, -110), (340, 52)), text('Reward Coins :0', 34, GOLD)]),
               o('TimeLeft', id='completeTimeLeft', comps=[rect((0.5, 0.5), (0.5, 0.5), (-70, -62), (260, 40)), text('', 26)]),
               o('NewBest', id='newBest', active=False, comps=[rect((0.5, 0.5), (0.5, 0.5), (130, -62), (200, 40)), text('New best!', 28, GOLD)])],
        tall=True)
    rate = panel('RateUsPanel', 'ratePanel', 'Enjoying the ride?', [
        round_button('Rate', -90, row, 'star', [bind('RateUs')], 'Rate us'),
        round_button('Later', 90, row, 'cross', [bind('toggleRatePanel', False)], 'Later')],
        extra=[label('Ask', (0, -140), (560, 40), 'A few stars help other drivers find the game.', 24)],
        tall=True)
    unlock = panel('UnlockPanel', 'unlockPanel', 'Locked', [
        round_button('Close', 0, 40, 'check', [bind('toggleUnlockPanel', False)], 'OK')],
        extra=[label('Why', (0, -100), (560, 40), 'Finish the level before to open this one.', 24)])
    native = o('NativeAd', id='nativeAd', comps=[rect((0.5, 0.5), (0.5, 0.5), NATIVE_AD[0], NATIVE_AD[1]), {'type': 'NativeAdView', 'enabled': False}])
    settings = {'prefab': 'prefabs/settings_panel.json', 'id': 'settings', 'name': 'Settings',
                'override': {'SettingsPanel.btnSound': CTRL}}
    return o('Panels', comps=[{'type': 'Canvas', 'sortOrder': 10}], children=[pause, settings, fail, confirm, complete, rate, unlock, native])

def briefing():
    return o('Briefing', id='dialog', active=False, comps=[
        {'type': 'Canvas', 'sortOrder': 20}, {'type': 'DialogScript', 'dialogText': '#dialogText', 'gpm': CTRL}], children=[
        o('Shade', comps=[rect((0, 0), (0.5, 0.5), (0, 0), (0, 0), (1, 1)), image('', [0, 0, 0, 0.45])]),
        o('Box', comps=[rect((0.5, 0.5), (0.5, 0.5), (0, -20), (760, 330)), image('', PANEL)], children=[
            label('Heading', (0, -120), (700, 50), 'Objective', 40, color=GOLD),
            o('Message', id='dialogText', comps=[rect((0.5, 0.5), (0.5, 0.5), (0, -20), (680, 130)), text('', 30)]),
            button('Ok', (0, 110), (200, 76), '', [bind('hideObjBox', comp='DialogScript', target='#dialog')], label='GO!', color=[0.2, 0.7, 0.3, 1])])])

# =============================================================================================

def main(argv=None):
    content = content_dir(argv, __doc__)
    levels = [None] * 10
    levels[0] = level1(); levels[2] = level3(); levels[4] = level5(); levels[6] = level7(); levels[7] = level8(); levels[9] = level10()
    levels[1] = level2(); levels[3] = level4(); levels[5] = level6(); levels[8] = level9()
    keep_clear = ['#start%d' % l for l in (2, 4, 6, 9)] + ['#carParkBarrier']
    lm = {'type': 'LevelManager', 'gpm': CTRL,
          'levels': ['#level%d' % l for l in range(1, 11)],
          'startingPoints': ['#start%d' % l for l in range(1, 11)],
          'Car1': '#car1', 'Car2': '#car2', 'Car3': '#car3', 'Car4': '#car4',
          'headLights': ['#lights%d' % i for i in range(1, 5)],
          'rainStorm': ['#rain'], 'weatherSound': ['#wind', '#birdsong'],
          'weatherCubeMaps': ['cube_day', 'cube_evening', 'cube_night']}
    for f in ('level1Sheeps', 'level2Pigeons', 'level3Stones', 'level4Pigeons', 'level5Stones', 'level5Sheeps',
              'level6Pigeons', 'level7Stones1', 'level7Stones2', 'level7Sheeps', 'level8Stones', 'level8Sheeps',
              'level9Pigeon1', 'level9Pigeon2', 'level9Pigeon3', 'level10FinishLine'):
        lm[f] = refs[f]
    lm['winningCamera'] = ['#win%d' % l for l in range(1, 11)]
    lm['level10Objects'] = refs['level10Objects']
    objects = [
        controller(lm),
        o('Countdown', id='countdown', comps=[{'type': 'Timer', 'text': '#timerText', 'tick': '#countdown'},
                                              {'type': 'AudioSource', 'clip': 'tick', 'volume': 0.7}]),
        o('DayNight', id='dayNight', comps=[{'type': 'DayNightCycle', 'currentTime': 0.55}]),
        o('Atmosphere', comps=[{'type': 'RenderEnvironment', 'skybox': 'sky_day', 'fog': True, 'fogDensity': 0.0045}]),
        camera_rig(),
        o('Vehicles', children=vehicles()),
        o('WeatherSounds', children=[
            o('Wind', id='wind', active=False, comps=[{'type': 'AudioSource', 'clip': 'wind_loop', 'loop': True, 'playOnAwake': True, 'volume': 0.45}]),
            o('Birdsong', id='birdsong', active=False, comps=[{'type': 'AudioSource', 'clip': 'birds', 'loop': True, 'playOnAwake': True, 'volume': 0.4}])]),
        enviTrack(),
        enviCity(keep_clear),
        o('Levels', children=levels),
        hud(), panels(), briefing(),
    ]
    os.makedirs(os.path.join(content, 'scenes'), exist_ok=True)
    write(os.path.join(content, 'scenes', 'GamePlay.json'), {'objects': objects},
          'The gameplay scene: one controller, the four vehicles, both worlds and all ten levels. The\n'
          'level set-up shows the chosen level and world and hides the rest. Terrain, roads, rivers,\n'
          'the town and scattered props are generated at load from the parameters below.',
          script='gameplay.py')
    audit()
    import materials_check
    return 0 if materials_check.check(content) else 1

def audit():
    """Hand-placed buildings must stand clear of every road of their world."""
    lines = {l: smooth(p) for l, p in T.TRACK_ROUTES.items()}
    spots = {'Farmhouse5': (T.BARN5[0] - 70, T.BARN5[1] + 25), 'Silo5': (T.BARN5[0] - 30, T.BARN5[1] - 30),
             'Barn7': (T.FARM7[0] + 45, T.FARM7[1] - 30), 'Farmhouse7': (T.FARM7[0] - 40, T.FARM7[1] - 35),
             'Silo7': (T.FARM7[0] + 15, T.FARM7[1] - 65), 'Trough1': (-560, -180),
             'Bakery8': (T.SHOP8[0] + 5, T.SHOP8[1] + 30), 'Grocer5': (T.SHOP5[0] + 30, T.SHOP5[1] - 5)}
    spots.update(level1_spots)
    for name, p in spots.items():
        for l, line in lines.items():
            d = min(dist(p, q) for q in line)
            if d < 16:
                print('AUDIT: %s is %.0f m from the road of level %d' % (name, d, l))

if __name__ == '__main__':
    sys.exit(main())
