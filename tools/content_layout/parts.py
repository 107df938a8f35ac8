"""Small builders for scene objects made of primitives."""

def mr(mesh, mats, **kw):
    c = {'type': 'MeshRenderer', 'mesh': mesh}
    c.update(kw)
    c['materials'] = mats if isinstance(mats, list) else [mats]
    return c

def o(name, pos=None, euler=None, scale=None, comps=None, children=None, **kw):
    d = {}
    if 'id' in kw: d['id'] = kw.pop('id')
    if 'prefab' in kw: d['prefab'] = kw.pop('prefab')
    d['name'] = name
    if 'tag' in kw: d['tag'] = kw.pop('tag')
    if 'active' in kw: d['active'] = kw.pop('active')
    if pos is not None: d['position'] = [round(float(x), 3) for x in pos]
    if euler is not None: d['euler'] = [round(float(x), 3) for x in euler]
    if scale is not None: d['scale'] = [round(float(x), 3) for x in scale]
    if comps: d['components'] = comps
    if 'override' in kw: d['override'] = kw.pop('override')
    if children: d['children'] = children
    assert not kw, kw
    return d

def inst(prefab, name, pos=None, euler=None, scale=None, override=None, children=None, **kw):
    d = o(name, pos, euler, scale, None, children, prefab='prefabs/' + prefab + '.json', **kw)
    if override:
        d['override'] = override
        # keep "children" last for reading
        if 'children' in d:
            ch = d.pop('children'); d['children'] = ch
    return d

def box(name, pos, size, mat, euler=None, solid=False, **kw):
    comps = [mr('box', mat, size=list(size))]
    if solid:
        comps.append({'type': 'BoxCollider', 'size': list(size)})
    return o(name, pos, euler, comps=comps, **kw)

def cyl(name, pos, radius, height, mat, euler=None, segments=12, **kw):
    return o(name, pos, euler, comps=[mr('cylinder', mat, radius=radius, height=height, segments=segments)], **kw)

def cone(name, pos, radius, height, mat, euler=None, segments=10, **kw):
    return o(name, pos, euler, comps=[mr('cone', mat, radius=radius, height=height, segments=segments)], **kw)

def sphere(name, pos, radius, mat, segments=8, scale=None, **kw):
    return o(name, pos, scale=scale, comps=[mr('sphere', mat, radius=radius, segments=segments)], **kw)

def wedge(name, pos, size, mat, euler=None, **kw):
    return o(name, pos, euler, comps=[mr('wedge', mat, size=list(size))], **kw)

def trigger(size, center=None):
    c = {'type': 'BoxCollider', 'isTrigger': True, 'size': list(size)}
    if center: c['center'] = list(center)
    return c

def solidbox(size, center=None):
    c = {'type': 'BoxCollider', 'size': list(size)}
    if center: c['center'] = list(center)
    return c
