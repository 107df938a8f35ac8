"""Checks that every material a scene or prefab under content/ names is defined in
content/materials.json: the game draws an unknown name in a default grey without a word, so a
misspelt material is otherwise only seen on screen. Run on its own, or by the two writers after
they write."""
import json, os, sys

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../content')
# Fields outside a renderer's "materials" list that name a material.
MATERIAL_FIELDS = ('materialToRender', 'material', 'roofMaterial', 'groundMaterial', 'pavementMaterial',
                   'lineMaterial', 'buildingMaterials')

def load(path):
    with open(path) as f:
        return json.loads(''.join(l for l in f if not l.lstrip().startswith('//')))

def names(value, out):
    if isinstance(value, dict):
        for k, v in value.items():
            field = k.split('.')[-1]  # overrides: "Child/MeshRenderer.materials"
            if field == 'materials' or field in MATERIAL_FIELDS:
                out.extend(v if isinstance(v, list) else [v])
            else:
                names(v, out)
    elif isinstance(value, list):
        for v in value:
            names(v, out)

def unknown_materials(content=CONTENT, materials=None):
    """Faults of the scenes and prefabs under `content`, against the materials file
    `materials` (default: the one in `content`)."""
    defined = set(load(materials or os.path.join(content, 'materials.json'))['materials'])
    faults = []
    for folder in ('scenes', 'prefabs'):
        for root, _, files in os.walk(os.path.join(content, folder)):
            for name in sorted(files):
                if not name.endswith('.json'):
                    continue
                path = os.path.join(root, name)
                used = []
                names(load(path), used)
                for m in sorted(set(u for u in used if isinstance(u, str) and u not in defined)):
                    faults.append('%s: unknown material "%s"' % (os.path.relpath(path, content), m))
    return faults

def check(content=CONTENT):
    """Prints the faults; true when there are none. A folder without its own materials file
    (a folder the writers were pointed at) is checked against the repository's."""
    own = os.path.join(content, 'materials.json')
    faults = unknown_materials(content, own if os.path.exists(own) else os.path.join(CONTENT, 'materials.json'))
    for f in faults:
        print(f)
    return not faults

if __name__ == '__main__':
    sys.exit(0 if check() else 1)
