"""Writes the prop prefabs under content/prefabs/, and the quick pick's two car looks (the four
player vehicles are written by hand).

    python3 tools/content_layout/prefabs.py [--content DIR]

Importing it builds the prefabs in PREFABS and writes nothing; main() writes them."""
import os, sys
from emit import MACHINES, content_dir, write
from parts import *

# 'nature/tree' -> (the prefab, its comment), in the order they are built.
PREFABS = {}

def save(rel, value, comment):
    PREFABS[rel] = (value, comment)

# ---- nature ---------------------------------------------------------------------------------
save('nature/tree', o('Tree', comps=[solidbox([0.6, 4, 0.6], [0, 2, 0])], children=[
    cyl('Trunk', [0, 1.6, 0], 0.28, 3.2, 'bark', segments=7),
    sphere('Crown', [0, 4.3, 0], 2.1, 'leaves', segments=7, scale=[1, 0.85, 1]),
    sphere('Crown2', [0.8, 3.6, 0.5], 1.3, 'leaves', segments=6),
]), 'A broad-leaved tree: a trunk that stops cars, a crown that does not.')

save('nature/tree_autumn', o('Tree', comps=[solidbox([0.6, 4, 0.6], [0, 2, 0])], children=[
    cyl('Trunk', [0, 1.6, 0], 0.26, 3.2, 'bark', segments=7),
    sphere('Crown', [0, 4.2, 0], 1.9, 'leaves_autumn', segments=7, scale=[1, 0.9, 1]),
]), 'A tree in its autumn colours, for the evening levels\' hillsides.')

save('nature/pine', o('Pine', comps=[solidbox([0.5, 4, 0.5], [0, 2, 0])], children=[
    cyl('Trunk', [0, 1.0, 0], 0.22, 2.0, 'bark', segments=6),
    cone('Lower', [0, 3.0, 0], 1.8, 3.2, 'pine', segments=7),
    cone('Upper', [0, 5.0, 0], 1.2, 2.6, 'pine', segments=7),
]), 'A pine for the mountain slopes.')

save('nature/rock', o('Rock', comps=[
    mr('sphere', 'rock', radius=1.0, segments=7), {'type': 'SphereCollider', 'radius': 0.9}],
    scale=[1.6, 0.9, 1.2], children=[
    sphere('Chunk', [0.75, -0.25, 0.45], 0.55, 'rock', segments=6, scale=[1, 0.9, 1.1]),
    sphere('Moss', [-0.2, 0.55, -0.1], 0.5, 'moss', segments=6, scale=[1.2, 0.35, 1])]),
    'A low-poly boulder with a smaller one at its foot and moss on top.')

save('nature/bush', o('Bush', children=[
    sphere('Leaves', [0, 0.5, 0], 0.9, 'bush', segments=6, scale=[1.2, 0.8, 1]),
    sphere('Leaves2', [0.7, 0.35, 0.3], 0.6, 'bush', segments=5),
]), 'A bush: scenery the car drives through.')

# ---- farm -----------------------------------------------------------------------------------
save('farm/hay_bale', o('HayBale', comps=[solidbox([1.2, 1.4, 1.4], [0, 0.7, 0])], children=[
    cyl('Roll', [0, 0.7, 0], 0.7, 1.2, 'hay', euler=[0, 0, 90], segments=10)]),
    'A round hay bale lying on its side.')

save('farm/fence', o('Fence', comps=[solidbox([0.15, 1.1, 5], [0, 0.55, 0])], children=[
    box('PostA', [0, 0.55, -2.5], [0.15, 1.1, 0.15], 'wood_dark'),
    box('PostB', [0, 0.55, 2.5], [0.15, 1.1, 0.15], 'wood_dark'),
    box('RailLow', [0, 0.45, 0], [0.06, 0.12, 5.0], 'wood'),
    box('RailHigh', [0, 0.9, 0], [0.06, 0.12, 5.0], 'wood'),
]), 'Five metres of post-and-rail fence along local z; lined up by a PropLine.')

def barn(name, mat, w, d, h):
    roof_h = w * 0.35
    return [
        box('Walls', [0, h / 2, 0], [w, h, d], mat),
        box('RoofL', [-w / 4, h + roof_h / 2 - 0.1, 0], [w * 0.56, 0.25, d + 0.6], 'barn_roof', euler=[0, 0, 35]),
        box('RoofR', [w / 4, h + roof_h / 2 - 0.1, 0], [w * 0.56, 0.25, d + 0.6], 'barn_roof', euler=[0, 0, -35]),
        box('Gable', [0, h + roof_h * 0.3, 0], [w * 0.5, roof_h * 0.6, d - 0.2], mat),
        box('Door', [0, h * 0.35, d / 2 + 0.03], [w * 0.4, h * 0.7, 0.06], 'wood_dark'),
    ]

save('farm/barn', o('Barn', comps=[solidbox([12, 7, 16], [0, 3.5, 0])], children=barn('Barn', 'barn_red', 12, 16, 6)),
     'A red barn, door facing +z.')
save('farm/shed', o('Shed', comps=[solidbox([6, 4, 7], [0, 2, 0])], children=barn('Shed', 'wood', 6, 7, 3.2)),
     'A wooden shed, door facing +z.')
save('farm/farmhouse', o('Farmhouse', comps=[solidbox([9, 7, 8], [0, 3.5, 0])], children=[
    box('Walls', [0, 2.8, 0], [9, 5.6, 8], 'farm_wall'),
    box('RoofL', [0, 6.4, -2.1], [9.6, 0.25, 4.9], 'barn_roof', euler=[-32, 0, 0]),
    box('RoofR', [0, 6.4, 2.1], [9.6, 0.25, 4.9], 'barn_roof', euler=[32, 0, 0]),
    box('Door', [0, 1.1, 4.03], [1.2, 2.2, 0.06], 'wood_dark'),
    box('WindowL', [-2.6, 3.6, 4.03], [1.4, 1.2, 0.06], 'glass'),
    box('WindowR', [2.6, 3.6, 4.03], [1.4, 1.2, 0.06], 'glass'),
    box('Chimney', [2.5, 7.4, -1.5], [0.8, 2, 0.8], 'building_brick'),
]), 'A farmhouse, front facing +z.')
save('farm/silo', o('Silo', comps=[{'type': 'CapsuleCollider', 'radius': 2.2, 'height': 12, 'center': [0, 6, 0]}], children=[
    cyl('Tank', [0, 5, 0], 2.2, 10, 'chrome', segments=14),
    cone('Cap', [0, 11, 0], 2.4, 2, 'barn_roof', segments=14),
]), 'A grain silo.')
save('farm/water_trough', o('Trough', comps=[solidbox([3, 0.8, 1], [0, 0.4, 0])], children=[
    box('Tub', [0, 0.4, 0], [3, 0.8, 1], 'wood_dark'),
    box('Water', [0, 0.72, 0], [2.8, 0.05, 0.8], 'water'),
]), 'A trough by the sheep pasture.')

# ---- course markers -------------------------------------------------------------------------
def gpm_override(comp):
    return {comp + '.gpm': '#controller'}

save('course/checkpoint', o('Checkpoint', tag='Animal', comps=[
    trigger([12, 5, 2], [0, 2.5, 0]), {'type': 'DestinationPoint'}], children=[
    cyl('PostL', [-6, 2.0, 0], 0.2, 4.0, 'checkpoint_post', segments=8),
    cyl('PostR', [6, 2.0, 0], 0.2, 4.0, 'checkpoint_post', segments=8),
    sphere('LampL', [-6, 4.15, 0], 0.28, 'traffic_amber', segments=6),
    sphere('LampR', [6, 4.15, 0], 0.28, 'traffic_amber', segments=6),
    box('Banner', [0, 3.6, 0], [12.2, 0.7, 0.12], 'checkpoint_banner'),
    box('Curtain', [0, 1.7, 0], [11.6, 3.1, 0.04], 'checkpoint'),
]), 'A checkpoint across the road: whatever passes through releases the level\'s next hazard,\n'
    'and the checkpoint goes. Set DestinationPoint.gpm on the instance.')

save('course/finish', o('Finish', tag='Finish', comps=[
    trigger([12, 5, 3], [0, 2.5, 0]), {'type': 'DestinationPoint'}], children=[
    box('PostL', [-6.5, 2.5, 0], [0.4, 5, 0.4], 'finish'),
    box('PostR', [6.5, 2.5, 0], [0.4, 5, 0.4], 'finish'),
    box('Banner', [0, 5.2, 0], [13.4, 1.2, 0.2], 'finish'),
    box('Line', [0, 0.03, 0], [12, 0.04, 1.2], 'finish'),
]), 'The finish arch; the level completes 1.55 s after the vehicle drives in.\n'
    'Set DestinationPoint.gpm on the instance.')

save('course/failure_area', o('FailureArea', tag='End', comps=[
    trigger([20, 6, 20], [0, 1, 0]), {'type': 'DestinationPoint'}]),
    'An invisible volume that fails the level when the vehicle enters it: a river bank, a cliff\n'
    'edge, a closed street. Size the trigger and set DestinationPoint.gpm and its failReason\n'
    '(river, cliff, lake, ditch, closedRoad) on the instance.')

save('course/road_post', o('RoadPost', children=[
    box('Post', [0, 0.5, 0], [0.12, 1.0, 0.12], 'post_white'),
    box('Reflector', [0, 0.85, 0], [0.14, 0.14, 0.14], 'reflector'),
]), 'A white marker post with a reflector, lined up along the dirt roads\' edges so the way\n'
    'reads at night and in the rain. Scenery: the car drives through it.')

save('course/danger_sign', o('DangerSign', children=[
    box('Post', [0, 0.8, 0], [0.12, 1.6, 0.12], 'lamp_post'),
    box('Board', [0, 1.7, 0], [1.2, 0.7, 0.06], 'danger'),
]), 'A striped warning board at a failure area.')

save('course/barrier', o('Barrier', tag='obstacle', comps=[
    mr('box', 'barrier', size=[3, 0.5, 0.2]), solidbox([3, 0.5, 0.2]), trigger([3.4, 1.6, 0.8], [0, -0.3, 0]),
    {'type': 'Obstacles', 'materialToRender': 'barrier_highlight', 'failReason': 'barrier'}], pos=[0, 0.85, 0], children=[
    box('LegL', [-1.3, -0.45, 0], [0.12, 0.9, 0.5], 'lamp_post'),
    box('LegR', [1.3, -0.45, 0], [0.12, 0.9, 0.5], 'lamp_post'),
]), 'A roadworks barrier that must not be hit: the vehicle stops dead, the barrier blinks and\n'
    'the level fails 3 s later. Set Obstacles.gpm on the instance. Its origin is the board\'s\n'
    'centre, 0.85 m up.')

save('course/obstacle_rock', o('ObstacleRock', tag='obstacle', comps=[
    mr('sphere', 'obstacle_rock', radius=1.0, segments=7), {'type': 'SphereCollider', 'radius': 0.95},
    {'type': 'SphereCollider', 'isTrigger': True, 'radius': 1.25},
    {'type': 'Obstacles', 'materialToRender': 'barrier_highlight', 'failReason': 'rock'}], scale=[1.3, 1.0, 1.1]),
    'A boulder at the road\'s edge that ends the run when hit. Set Obstacles.gpm on the instance.')

save('course/road_closed', o('RoadClosed', comps=[solidbox([8, 1.1, 0.3], [0, 0.55, 0])], children=[
    box('Board', [0, 0.8, 0], [8, 0.45, 0.12], 'barrier'),
    box('LegL', [-3.6, 0.4, 0], [0.12, 0.8, 0.5], 'lamp_post'),
    box('LegR', [3.6, 0.4, 0], [0.12, 0.8, 0.5], 'lamp_post'),
    box('LegM', [0, 0.4, 0], [0.12, 0.8, 0.5], 'lamp_post'),
]), 'A closed-street fence; a failure area waits behind it.')

save('course/guide_arrow', o('GuideArrow', children=[
    box('Post', [0, 1.2, 0], [0.15, 2.4, 0.15], 'lamp_post'),
    box('Shaft', [0, 2.6, 0], [1.6, 0.35, 0.12], 'arrow_glow'),
    o('Head', [1.05, 2.6, 0], [0, 0, -90], comps=[mr('cone', 'arrow_glow', radius=0.45, height=0.7, segments=3)]),
    o('Glow', [0, 2.6, -0.6], comps=[{'type': 'Light', 'color': [0.5, 1, 0.35], 'intensity': 1.5, 'range': 9, 'halo': True}]),
]), 'A glowing arrow sign pointing along local +x (turn the instance to point the way).')

save('course/ramp', o('Ramp', children=[
    o('Up', [0, 0, -3], comps=[mr('wedge', 'ramp', size=[6, 0.7, 6]),
                               {'type': 'MeshCollider', 'mesh': 'Ramp', 'size': [6, 0.7, 6]}], ),
    o('Top', [0, 0.35, 1.5], comps=[mr('box', 'ramp', size=[6, 0.7, 3]), solidbox([6, 0.7, 3])]),
    o('Down', [0, 0, 6], euler=[0, 180, 0], comps=[mr('wedge', 'ramp', size=[6, 0.7, 6]),
                                                   {'type': 'MeshCollider', 'mesh': 'Ramp', 'size': [6, 0.7, 6]}]),
]), 'A timber ramp over the road: up over six metres, three flat, six down. The wedge mesh and\n'
    'the ramp collider both rise towards +z; the down side is turned round.')

def bridge_children(length, width):
    ch = [o('Deck', [0, 0.15, 0], comps=[mr('box', 'plank', size=[width, 0.3, length]), solidbox([width, 0.3, length])]),
          o('EntryRamp', [0, 0, -length / 2 - 1.5], comps=[mr('wedge', 'plank', size=[width, 0.3, 3]),
                                                            {'type': 'MeshCollider', 'mesh': 'Ramp', 'size': [width, 0.3, 3]}]),
          o('ExitRamp', [0, 0, length / 2 + 1.5], euler=[0, 180, 0], comps=[mr('wedge', 'plank', size=[width, 0.3, 3]),
                                                            {'type': 'MeshCollider', 'mesh': 'Ramp', 'size': [width, 0.3, 3]}])]
    n = int(length // 4) + 1
    for side, x in (('L', -width / 2 - 0.2), ('R', width / 2 + 0.2)):
        for k in range(n):
            z = -length / 2 + k * (length / (n - 1))
            ch.append(box('Post%s%d' % (side, k), [x, 0.9, z], [0.25, 1.5, 0.25], 'wood_dark', solid=True))
        ch.append(box('Rail%s' % side, [x, 1.5, 0], [0.12, 0.12, length], 'wood'))
    return ch

def chain(side, x, length, height, links=13):
    """A hand chain of loose links hung on hinges from post to post along local z."""
    link = length / links * 1.04  # a little slack, so the chain sags
    out = []
    for k in range(links):
        z = -length / 2 + (k + 0.5) * (length / links)
        comps = [mr('box', 'chain', size=[0.08, 0.08, link]), solidbox([0.1, 0.1, link]),
                 {'type': 'Rigidbody', 'mass': 6, 'angularDrag': 0.5}]
        joint = {'type': 'HingeJoint', 'axis': [1, 0, 0], 'anchor': [0, 0, -link / 2], 'breakForce': 30000}
        if k > 0:
            joint['connectedBody'] = '#chain%s%d' % (side, k - 1)
        comps.append(joint)
        if k == links - 1:
            comps.append({'type': 'HingeJoint', 'axis': [1, 0, 0], 'anchor': [0, 0, link / 2], 'breakForce': 30000})
        if MACHINES:
            comps.append({'type': 'ChainBreak'})
        out.append(o('Chain%s%02d' % (side, k), [x, height, z], id='chain%s%d' % (side, k), comps=comps))
    return out

save('course/bridge', o('Bridge', children=bridge_children(20, 7)),
     'A timber bridge deck laid over the road where it crosses water, with ramps at both ends.')
save('course/chain_bridge', o('ChainBridge', children=bridge_children(20, 7) + chain('L', -3.9, 20, 1.3) + chain('R', 3.9, 20, 1.3)),
     'The timber bridge with hand chains of hinged links: a vehicle that scrapes a chain hard\n'
     'enough breaks it, and the breaks are reported.')

save('course/parking_mark', o('ParkingMark', tag='End', comps=[
    trigger([4, 3, 6], [0, 1.5, 0]), {'type': 'Obstacles', 'materialToRender': 'parking_mark'}], children=[
    box('LineL', [-2.2, 0.02, 0], [0.2, 0.04, 6.5], 'parking_mark'),
    box('LineR', [2.2, 0.02, 0], [0.2, 0.04, 6.5], 'parking_mark'),
    box('LineBack', [0, 0.02, 3.15], [4.6, 0.04, 0.2], 'parking_mark'),
    box('P', [0, 0.02, 0], [1.2, 0.04, 1.6], 'signal_green'),
]), 'The end-of-course parking bay: the vehicle is held there and the level completes 3 s later.\n'
    'Set Obstacles.gpm on the instance.')

# ---- hazards --------------------------------------------------------------------------------
def sheep_parts():
    return [
        box('Head', [0, 0.85, 0.8], [0.4, 0.4, 0.45], 'sheep_face'),
        box('EarL', [-0.26, 0.95, 0.75], [0.15, 0.06, 0.12], 'sheep_face'),
        box('EarR', [0.26, 0.95, 0.75], [0.15, 0.06, 0.12], 'sheep_face'),
        box('LegFL', [-0.28, 0.2, 0.4], [0.12, 0.4, 0.12], 'sheep_face'),
        box('LegFR', [0.28, 0.2, 0.4], [0.12, 0.4, 0.12], 'sheep_face'),
        box('LegRL', [-0.28, 0.2, -0.4], [0.12, 0.4, 0.12], 'sheep_face'),
        box('LegRR', [0.28, 0.2, -0.4], [0.12, 0.4, 0.12], 'sheep_face'),
    ]

sheep_comps = [mr('box', 'wool', size=[0.9, 0.7, 1.3]), trigger([1.0, 1.0, 1.5], [0, -0.05, 0]),
               {'type': 'Obstacles', 'materialToRender': 'barrier_highlight', 'failReason': 'animal'}]
if MACHINES:
    sheep_comps.append({'type': 'MyWayPoint', 'minDistance': 0.6, 'speed': 1.4})
save('hazards/sheep', o('Sheep', tag='obstacle', comps=sheep_comps, children=[
    o('Look', [0, -0.6, 0], children=sheep_parts()),
    # puffs of fleece round the body, so the sheep reads as woolly rather than as a crate
    sphere('FleeceBack', [0, 0.3, -0.35], 0.5, 'wool', segments=6, scale=[1, 0.8, 1]),
    sphere('FleeceFront', [0, 0.3, 0.3], 0.48, 'wool', segments=6, scale=[1, 0.8, 1]),
    sphere('FleeceTop', [0, 0.42, 0], 0.42, 'wool', segments=6, scale=[1.1, 0.6, 1.3])]),
    'A sheep that walks its waypoints; hitting it ends the run. The wool is the root (the\n'
    'blinking mesh). Set Obstacles.gpm and the walker\'s path on the instance.')

# The same sheep grazing behind a fence: scenery, not a hazard (no trigger, no walker).
save('farm/grazing_sheep', o('GrazingSheep', children=[
    box('Wool', [0, 0.6, 0], [0.9, 0.7, 1.3], 'wool'),
    o('Look', [0, 0, 0], euler=[12, 0, 0], children=sheep_parts()),
    sphere('FleeceBack', [0, 0.9, -0.35], 0.5, 'wool', segments=6, scale=[1, 0.8, 1]),
    sphere('FleeceTop', [0, 1.02, 0], 0.42, 'wool', segments=6, scale=[1.1, 0.6, 1.3])]),
    'A sheep grazing, head down: field dressing that the car never meets.')

save('hazards/stone', o('Stone', comps=[
    mr('sphere', 'stone', radius=0.7, segments=6), {'type': 'SphereCollider', 'radius': 0.7},
    {'type': 'Rigidbody', 'mass': 260, 'angularDrag': 0.2}]), 'A falling stone: a loose, heavy ball of rock.')

save('hazards/pigeon', o('Pigeon', children=[
    sphere('Body', [0, 0.22, 0], 0.22, 'pigeon', segments=6, scale=[1, 0.9, 1.5]),
    sphere('Head', [0, 0.42, 0.28], 0.13, 'pigeon', segments=6),
    sphere('Neck', [0, 0.34, 0.2], 0.12, 'pigeon_neck', segments=5),
    o('Beak', [0, 0.41, 0.42], [90, 0, 0], comps=[mr('cone', 'beak', radius=0.04, height=0.1, segments=4)]),
    box('Tail', [0, 0.24, -0.38], [0.2, 0.04, 0.22], 'pigeon_dark', euler=[-12, 0, 0]),
    o('WingL', [-0.16, 0.3, 0], children=[box('Feathers', [-0.14, 0, -0.04], [0.3, 0.04, 0.34], 'pigeon_dark')]),
    o('WingR', [0.16, 0.3, 0], children=[box('Feathers', [0.14, 0, -0.04], [0.3, 0.04, 0.34], 'pigeon_dark')]),
]), 'A pigeon, drawn a little large so it reads at driving distance; a FlyAway on its flock\n'
    'flaps the wings.')

# ---- town -----------------------------------------------------------------------------------
save('city/street_lamp', o('StreetLamp', comps=[solidbox([0.3, 6, 0.3], [0, 3, 0])], children=[
    cyl('Post', [0, 3, 0], 0.1, 6, 'lamp_post', segments=6),
    box('Arm', [0, 6, 0.7], [0.12, 0.12, 1.5], 'lamp_post'),
    box('Head', [0, 5.85, 1.35], [0.35, 0.2, 0.6], 'lamp_glow'),
    o('Light', [0, 5.4, 1.4], comps=[{'type': 'Light', 'color': [1, 0.88, 0.62], 'intensity': 1.6, 'range': 16, 'halo': True,
                                             'nightOnly': True}]),
]), 'A street lamp; its arm reaches towards +z (the street).')

def car_parts(paint, L, W, body_h, cab_len, cab_h, cab_z, wheel_r, wheelbase, extra=(), hubs=True, segments=12):
    """A road car standing on the ground at its origin, front towards +z: body, glazed cabin,
    grille, bumpers, lamps and four wheels. Its glass is opaque, so that cars instance."""
    y0 = wheel_r * 0.9  # the body's underside
    yb = y0 + body_h / 2
    top = y0 + body_h
    ch = [
        box('Body', [0, yb, 0], [W, body_h, L], paint),
        box('Cabin', [0, top + cab_h / 2, cab_z], [W - 0.2, cab_h, cab_len], paint),
        box('SideWindows', [0, top + cab_h * 0.5, cab_z], [W - 0.17, cab_h * 0.62, cab_len - 0.35], 'window_dark'),
        box('Windscreen', [0, top + cab_h * 0.5, cab_z + cab_len / 2 + 0.01], [W - 0.35, cab_h * 0.7, 0.04], 'window_dark'),
        box('RearScreen', [0, top + cab_h * 0.5, cab_z - cab_len / 2 - 0.01], [W - 0.35, cab_h * 0.65, 0.04], 'window_dark'),
        box('Grille', [0, yb - 0.05, L / 2 + 0.01], [W * 0.45, body_h * 0.4, 0.04], 'chassis'),
        box('BumperFront', [0, y0 + 0.06, L / 2 + 0.04], [W + 0.04, 0.16, 0.12], 'chassis'),
        box('BumperRear', [0, y0 + 0.06, -L / 2 - 0.04], [W + 0.04, 0.16, 0.12], 'chassis'),
        box('HeadL', [-W / 2 + 0.28, yb + 0.06, L / 2 + 0.02], [0.34, 0.14, 0.04], 'head_lamp'),
        box('HeadR', [W / 2 - 0.28, yb + 0.06, L / 2 + 0.02], [0.34, 0.14, 0.04], 'head_lamp'),
        box('BrakeL', [-W / 2 + 0.25, yb + 0.08, -L / 2 - 0.02], [0.3, 0.14, 0.04], 'tail_lamp'),
        box('BrakeR', [W / 2 - 0.25, yb + 0.08, -L / 2 - 0.02], [0.3, 0.14, 0.04], 'tail_lamp'),
    ] + list(extra)
    for n, x, z in (('WheelFL', -1, 1), ('WheelFR', 1, 1), ('WheelRL', -1, -1), ('WheelRR', 1, -1)):
        wheel = [cyl('Tyre', [0, 0, 0], wheel_r, 0.26, ['tyre', 'tyre_wall'], euler=[0, 0, 90], segments=segments)]
        if hubs:
            wheel.append(cyl('Hub', [0, 0, 0], wheel_r * 0.5, 0.28, 'rim', euler=[0, 0, 90], segments=8))
        ch.append(o(n, [x * (W / 2 - 0.08), wheel_r, z * wheelbase / 2], children=wheel))
    return ch

def car_body(paint, length=4.2, width=1.8):
    # Town cars stand by the hundred: plainer wheels keep their triangles down.
    return car_parts(paint, length, width, 0.6, length * 0.5, 0.55, -0.2, 0.35, length * 0.62, hubs=False, segments=8)

save('vehicles/saloon_look', o('Look', children=car_parts('paint_saloon', 4.8, 1.9, 0.62, 2.4, 0.58, -0.25, 0.37, 2.9,
     [box('Chrome', [0, 0.75, 0], [1.92, 0.05, 4.3], 'chrome')])),
     'The quick pick\'s large saloon, wheels and all, standing on the ground at its origin; front\n'
     'towards +z.')
save('vehicles/coupe_look', o('Look', children=car_parts('paint_coupe', 3.9, 1.78, 0.5, 1.7, 0.48, -0.35, 0.34, 2.4, [
     box('SpoilerL', [-0.6, 1.02, -1.8], [0.08, 0.22, 0.12], 'chassis'),
     box('SpoilerR', [0.6, 1.02, -1.8], [0.08, 0.22, 0.12], 'chassis'),
     box('SpoilerWing', [0, 1.14, -1.82], [1.5, 0.05, 0.32], 'chassis'),
     box('Stripe', [0, 0.82, 0], [0.4, 0.02, 3.92], 'paint_white')])),
     'The quick pick\'s small coupe, wheels and all, standing on the ground at its origin; front\n'
     'towards +z.')

for name, paint in (('a', 'paint_pickup'), ('b', 'paint_saloon'), ('c', 'paint_coupe'), ('d', 'paint_rally_trim')):
    save('city/parked_car_' + name, o('ParkedCar', comps=[solidbox([1.8, 1.5, 4.2], [0, 0.75, 0])], children=car_body(paint)),
         'A parked car, front towards +z.')

# Traffic keeps to its line whatever shoves it; a hit faster than a walk ends the run.
TRAFFIC_HIT = {'type': 'Obstacles', 'materialToRender': 'barrier_highlight', 'hitSpeed': 2.0, 'failReason': 'car'}
traffic_comps = [solidbox([1.8, 1.5, 4.2], [0, 0.75, 0]), trigger([2.3, 1.7, 4.8], [0, 0.8, 0]), TRAFFIC_HIT,
                 {'type': 'Rigidbody', 'mass': 1200, 'isKinematic': True},
                 {'type': 'LineMover', 'speed': 7, 'mode': 'Loop'}]
if MACHINES:
    traffic_comps.append({'type': 'StraightTraffic'})
if MACHINES:
    traffic_comps.append({'type': 'BackLightsEffect', 'firstLights': ['#indicatorL', '#tailL'], 'secondLights': ['#indicatorR', '#tailR']})
def lamp(name, lid, pos, size, mat, color):
    return o(name, pos, id=lid, comps=[mr('box', mat, size=size), {'type': 'Light', 'color': color, 'intensity': 1.2, 'range': 3, 'halo': True}])
save('city/traffic_car', o('TrafficCar', tag='obstacle', comps=traffic_comps, children=car_body('paint_coupe') + [
    lamp('IndicatorL', 'indicatorL', [-0.8, 0.65, 2.11], [0.2, 0.1, 0.03], 'signal_amber', [1, 0.6, 0.1]),
    lamp('IndicatorR', 'indicatorR', [0.8, 0.65, 2.11], [0.2, 0.1, 0.03], 'signal_amber', [1, 0.6, 0.1]),
    lamp('TailL', 'tailL', [-0.7, 0.7, -2.11], [0.3, 0.12, 0.03], 'tail_lamp', [1, 0.1, 0.05]),
    lamp('TailR', 'tailR', [0.7, 0.7, -2.11], [0.3, 0.12, 0.03], 'tail_lamp', [1, 0.1, 0.05]),
]), 'A car driving round the town on a LineMover loop (set its points on the instance), its\n'
    'hazard lights blinking left and right.')

tram_comps = [solidbox([2.6, 3.4, 14], [0, 1.9, 0]), trigger([3.1, 3.6, 14.6], [0, 1.9, 0]), TRAFFIC_HIT,
              {'type': 'Rigidbody', 'mass': 20000, 'isKinematic': True},
              {'type': 'LineMover', 'speed': 8, 'mode': 'PingPong', 'pause': 6, 'faceTravel': False}]
if MACHINES:
    tram_comps.append({'type': 'StraightTram'})
save('city/tram', o('Tram', tag='obstacle', comps=tram_comps, children=[
    box('Body', [0, 1.9, 0], [2.6, 2.8, 14], 'tram_body'),
    box('Windows', [0, 2.3, 0], [2.62, 1.0, 12.5], 'glass'),
    box('Roof', [0, 3.4, 0], [2.2, 0.3, 12], 'roof'),
    box('Pantograph', [0, 4.0, 0], [0.1, 1.0, 1.5], 'lamp_post'),
    box('LampFront', [0, 1.2, 7.02], [1.2, 0.25, 0.04], 'head_lamp'),
    box('LampBack', [0, 1.2, -7.02], [1.2, 0.25, 0.04], 'tail_lamp'),
]), 'A tram, 14 m long along local z, run up and down the tram line by its LineMover; turned to\n'
    'a heading of 90 the line runs along x.')

police_comps = [solidbox([1.9, 1.6, 4.6], [0, 0.8, 0])]
if MACHINES:
    police_comps.append({'type': 'SirenScript', 'siren': ['#lamp%d' % k for k in range(4)]})
save('city/police_car', o('PoliceCar', comps=police_comps, children=car_body('police_body', 4.6, 1.9) + [
    box('SirenBar', [0, 1.5, -0.2], [1.3, 0.12, 0.3], 'lamp_post'),
] + [o('Lamp%d' % k, [-0.48 + 0.32 * k, 1.62, -0.2], id='lamp%d' % k, comps=[
        mr('box', 'siren_red' if k < 2 else 'siren_blue', size=[0.28, 0.14, 0.26]),
        {'type': 'Light', 'color': [1, 0.15, 0.1] if k < 2 else [0.15, 0.3, 1], 'intensity': 2.2, 'range': 9, 'halo': True}])
     for k in range(4)]), 'A parked police car with a four-lamp siren bar (Lamp0 to Lamp3, red then blue), run by\n'
    'its siren pattern.')

# A person is solid (the car stops against them) and the coat is an obstacle: driving into it
# ends the run as hitting a sheep does, and the walker stops where they were hit. A walker who
# steps against a car standing still is no hit.
ped_comps = [{'type': 'CapsuleCollider', 'radius': 0.3, 'height': 1.8, 'center': [0, 0.9, 0]}]
if MACHINES:
    ped_comps.append({'type': 'MyWayPoint', 'minDistance': 0.5, 'speed': 1.3})
for name, coat in (('pedestrian', 'pedestrian_coat'), ('pedestrian_2', 'pedestrian_coat_2')):
    save('city/' + name, o('Pedestrian', tag='Human', comps=ped_comps, children=[
        o('Body', [0, 0.95, 0], tag='obstacle', comps=[
            mr('capsule', coat, radius=0.28, height=1.3, segments=8),
            {'type': 'CapsuleCollider', 'isTrigger': True, 'radius': 0.55, 'height': 2.0, 'center': [0, -0.05, 0]},
            {'type': 'Obstacles', 'materialToRender': 'barrier_highlight', 'hitSpeed': 1.0, 'failReason': 'person'}]),
        sphere('Head', [0, 1.72, 0], 0.17, 'skin', segments=6),
        box('LegL', [-0.12, 0.3, 0], [0.14, 0.6, 0.16], 'chassis'),
        box('LegR', [0.12, 0.3, 0], [0.14, 0.6, 0.16], 'chassis'),
    ]), 'A pedestrian who walks a path of waypoints (set on the instance); the car cannot pass\n'
        'through them, and hitting them ends the run. Set Body/Obstacles.gpm on the instance.')

save('city/crate', o('Crate', comps=[mr('box', 'crate', size=[1.1, 1.1, 1.1]), solidbox([1.1, 1.1, 1.1]),
                                     {'type': 'Rigidbody', 'mass': 25, 'angularDrag': 0.3}]),
     'A loose wooden crate to ram.')
save('city/cone', o('Cone', comps=[{'type': 'BoxCollider', 'size': [0.5, 0.75, 0.5]},
                                   {'type': 'Rigidbody', 'mass': 4, 'angularDrag': 0.3}], children=[
    o('Cone', [0, 0, 0], comps=[mr('cone', 'cone', radius=0.28, height=0.75, segments=8)]),
    box('Base', [0, -0.35, 0], [0.5, 0.05, 0.5], 'cone'),
]), 'A loose traffic cone to ram.')
save('city/shop', o('Shop', comps=[solidbox([12, 5, 9], [0, 2.5, 0])], children=[
    box('Walls', [0, 2.5, 0], [12, 5, 9], 'shop_front'),
    box('Roof', [0, 5.15, 0], [12.4, 0.3, 9.4], 'roof'),
    box('Awning', [0, 3.1, 5.0], [11, 0.15, 1.6], 'awning', euler=[12, 0, 0]),
    box('Sign', [0, 4.3, 4.55], [6, 0.9, 0.1], 'signal_amber'),
]), 'A shop with a striped awning; front towards +z.')
save('city/traffic_light', o('TrafficLight', comps=[solidbox([0.3, 4, 0.3], [0, 2, 0])], children=[
    cyl('Post', [0, 2, 0], 0.09, 4, 'lamp_post', segments=6),
    box('Housing', [0, 4.2, 0], [0.4, 1.2, 0.35], 'lamp_post'),
    box('Red', [0, 4.55, 0.19], [0.25, 0.25, 0.04], 'signal_red'),
    box('Amber', [0, 4.2, 0.19], [0.25, 0.25, 0.04], 'signal_amber'),
    box('Green', [0, 3.85, 0.19], [0.25, 0.25, 0.04], 'signal_green'),
]), 'A traffic light facing +z.')
arrow_comps = [{'type': 'DirectionArrowAnim', 'Arrows': ['#arrow0', '#arrow1', '#arrow2']}] if MACHINES else None
save('city/arrow_board', o('ArrowBoard', comps=arrow_comps, children=[
    box('Post', [0, 1.0, 0], [0.12, 2.0, 0.12], 'lamp_post'),
    box('Board', [0, 2.2, 0], [2.6, 0.8, 0.08], 'chassis'),
] + [o('Arrow%d' % k, [-0.8 + 0.8 * k, 2.2, 0.06], [0, 0, -90], id='arrow%d' % k, comps=[mr('cone', 'arrow_glow', radius=0.3, height=0.5, segments=3)])
     for k in range(3)]), 'A turn board with three arrows (Arrow0 to Arrow2) that light in turn, pointing +x.')
save('city/bench', o('Bench', children=[
    box('Seat', [0, 0.45, 0], [1.8, 0.08, 0.5], 'bench'),
    box('Back', [0, 0.75, -0.22], [1.8, 0.5, 0.06], 'bench'),
    box('LegL', [-0.8, 0.22, 0], [0.08, 0.45, 0.45], 'lamp_post'),
    box('LegR', [0.8, 0.22, 0], [0.08, 0.45, 0.45], 'lamp_post'),
]), 'A park bench.')
BARRIER_ANIMATOR = {
    'parameters': ['goUp', 'goBack'],
    'states': [
        {'name': 'Closed'},
        {'name': 'Nod', 'target': 'Arm', 'clip': {'loop': True, 'euler': [[0, [0, 0, 0]], [0.6, [0, 0, 6]], [1.2, [0, 0, 0]]]}},
        {'name': 'Raised', 'target': 'Arm', 'pose': {'euler': [0, 0, 82], 'duration': 1.2}}],
    'default': 'Closed',
    'transitions': [
        {'to': 'Raised', 'when': 'goUp'},
        {'from': 'Closed', 'to': 'Nod', 'when': 'goBack'},
        {'from': 'Nod', 'to': 'Closed', 'when': 'goBack', 'is': False}]}
pole_comps = [trigger([8, 3, 16], [3.5, 1.5, -8])]
if MACHINES:
    pole_comps += [{'type': 'Animator', 'controller': BARRIER_ANIMATOR}, {'type': 'AnimationSet', 'animator': '#pole'}]
save('city/barrier_pole', {'id': 'pole', **o('BarrierPole', tag='pole', comps=pole_comps, children=[
    box('Base', [0, 0.6, 0], [0.6, 1.2, 0.6], 'barrier', solid=True),
    o('Arm', [0, 1.1, 0], children=[box('Pole', [3.5, 0, 0], [7, 0.15, 0.15], 'barrier')]),
])}, 'A car-park barrier across a 7 m lane along local +x. It nods while it waits and lifts for\n'
   'the player, who trips its trigger on the way in (local -z).')

# ---- fire -----------------------------------------------------------------------------------
def flames(scale, rate, size, life, light, active):
    return dict(active=active, comps=[
        {'type': 'ParticleSystem', 'playOnAwake': True, 'emissionRate': rate, 'maxParticles': 300,
         'startSpeed': 2.2 * scale, 'startSize': size, 'endSize': size * 0.3, 'lifetime': life,
         'startColor': [1, 0.75, 0.25, 1], 'endColor': [0.9, 0.15, 0.05, 0.3], 'spreadAngle': 18,
         'coneRadius': 1.4 * scale, 'gravityModifier': -0.15, 'seed': 11},
        {'type': 'Light', 'color': [1, 0.5, 0.15], 'intensity': 2.5 * scale, 'range': 16 * scale, 'halo': False}])

def smoke(scale, rate):
    """Dark smoke rising well above the flames: what a driver sees of a fire from afar."""
    return o('Smoke', [0, 0, 2.5 * scale], comps=[
        {'type': 'ParticleSystem', 'playOnAwake': True, 'emissionRate': rate, 'maxParticles': 160,
         'startSpeed': 2.8 * scale, 'startSize': 2.2 * scale, 'endSize': 7 * scale, 'lifetime': 5,
         'startColor': [0.22, 0.2, 0.19, 0.75], 'endColor': [0.45, 0.43, 0.42, 0.0], 'spreadAngle': 14,
         'coneRadius': 1.2 * scale, 'gravityModifier': -0.05, 'seed': 13}])

def fire_stages(scale, height, spread):
    """Three flame stages, each a row of glowing tongues (a red-orange cone round a yellow core)
    along the building's length with sparks rising from them and smoke above; the medium and
    low stages are smaller copies."""
    up = [-90, 0, 0]  # the particle cone faces +z; flames go up
    stages = []
    for name, mat, k, rate, active, fumes in (('FireHigh', 'fire_high', 1.0, 70, True, 28), ('FireMedium', 'fire_medium', 0.65, 40, False, 16),
                                              ('FireLow', 'fire_low', 0.35, 20, False, 0)):
        tongues = []
        for j, (dz, dx, hx) in enumerate(((-spread, spread * 0.3, 0.9), (0, -spread * 0.2, 1.3), (spread, spread * 0.25, 0.8))):
            r = 1.1 * scale * k * hx
            hgt = 3.2 * scale * k * hx
            # One unit cone scaled per tongue: every flame of every fire shares its mesh, and
            # draws as one instanced run.
            tongues.append(o('Tongue%d' % j, [dx, dz, hgt * 0.5], euler=[90, 0, 0], scale=[r, hgt, r],
                             comps=[mr('cone', mat, radius=1, height=1, segments=7)]))
            tongues.append(o('Core%d' % j, [dx, dz, hgt * 0.36], euler=[90, 0, 0], scale=[r * 0.55, hgt * 0.7, r * 0.55],
                             comps=[mr('cone', 'fire_core', radius=1, height=1, segments=6)]))
        tongues.append(o('Ember', [0, 0, 0.3], euler=[90, 0, 0], scale=[1.2 * scale * k, 0.3, 1.2 * scale * k],
                         comps=[mr('cylinder', 'fire_low', radius=1, height=1, segments=8)]))
        if fumes:
            tongues.append(smoke(scale * k, fumes))
        stages.append(o(name, [0, height, 0], up, children=tongues, **flames(scale * k, rate, 1.0 * scale * k, 1.4, 1, active)))
    return stages

def fire_comps(size, center):
    comps = [solidbox(size, center), {'type': 'AudioSource', 'clip': 'fire_crackle', 'loop': True, 'playOnAwake': True, 'volume': 0.8}]
    if MACHINES:
        comps.append({'type': 'MyParticleSystem', 'fireHigh': '#high', 'fireMedium': '#medium', 'fireLow': '#low'})
    return comps

def fire(name, building_prefab_children, size, center, scale, height, comment, spread=0.0):
    stages = fire_stages(scale, height, spread)
    for s, i in zip(stages, ('high', 'medium', 'low')):
        s2 = {'id': i}
        s2.update(s)
        s.clear(); s.update(s2)
    save('fire/' + name, o(name[0].upper() + name[1:].replace('_f', 'F'), comps=fire_comps(size, center),
                           children=building_prefab_children + stages), comment)

fire('barn_fire', barn('Barn', 'barn_red', 12, 16, 6), [12, 8, 16], [0, 4, 0], 1.7, 8.8,
     'A burning barn. Water drops that hit it are counted by its fire component: the flames go\n'
     'from high to medium to low and out. Set MyParticleSystem.gpm on the instance.', spread=5)
fire('shed_fire', barn('Shed', 'wood', 6, 7, 3.2), [6, 6.5, 7], [0, 3.25, 0], 1.2, 4.6,
     'A burning shed, put out like the barn. Set MyParticleSystem.gpm on the instance.', spread=2)
fire('shop_fire', [box('Walls', [0, 2.5, 0], [12, 5, 9], 'shop_front'), box('Roof', [0, 5.15, 0], [12.4, 0.3, 9.4], 'charred'),
                   box('Awning', [0, 3.1, 5.0], [11, 0.15, 1.6], 'awning', euler=[12, 0, 0])],
     [12, 7, 9], [0, 3.5, 0], 1.4, 5.3,
     'The burning shop: the last fire of its level. Set MyParticleSystem.gpm on the instance.', spread=4)
fire('bush_fire', [sphere('Bush', [0, 0.8, 0], 1.6, 'charred', segments=6, scale=[1.4, 0.8, 1.2]),
                   sphere('Bush2', [1.5, 0.6, 0.8], 1.1, 'charred', segments=5)],
     [5, 6, 4], [0, 3, 0], 0.9, 0.8,
     'A bush fire beside the road. Set MyParticleSystem.gpm on the instance.', spread=1.2)
def main(argv=None):
    content = content_dir(argv, __doc__)
    for rel, (value, comment) in PREFABS.items():
        path = os.path.join(content, 'prefabs', rel + '.json')
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write(path, value, comment, script='prefabs.py')
    print('prefabs written', 'with machines' if MACHINES else 'without machines')
    import materials_check
    return 0 if materials_check.check(content) else 1

if __name__ == '__main__':
    sys.exit(main())
