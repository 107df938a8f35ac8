"""Readable JSON for scene and prefab files: short things on one line, long ones broken up."""
import json, math

WIDTH = 100

def num(x):
    if isinstance(x, bool):
        return 'true' if x else 'false'
    if isinstance(x, int):
        return str(x)
    if isinstance(x, float):
        r = round(x, 3)
        if r == int(r) and abs(r) < 1e9:
            return str(int(r))
        return repr(r)
    return json.dumps(x)

def flat(v):
    if isinstance(v, dict):
        return '{ ' + ', '.join(json.dumps(k) + ': ' + flat(x) for k, x in v.items()) + ' }' if v else '{}'
    if isinstance(v, list):
        return '[' + ', '.join(flat(x) for x in v) + ']'
    return num(v)

def fmt(v, indent=0):
    s = flat(v)
    if len(s) + indent <= WIDTH:
        return s
    pad = ' ' * (indent + 2)
    if isinstance(v, list):
        if all(not isinstance(x, (dict, list)) for x in v):
            # wrap numbers
            lines, cur = [], ''
            for x in v:
                t = flat(x)
                if len(cur) + len(t) + indent + 4 > WIDTH:
                    lines.append(cur.rstrip())
                    cur = ''
                cur += t + ', '
            lines.append(cur.rstrip(', '))
            return '[\n' + ',\n'.join(pad + l.rstrip(',') for l in lines) + '\n' + ' ' * indent + ']'
        return '[\n' + ',\n'.join(pad + fmt(x, indent + 2) for x in v) + '\n' + ' ' * indent + ']'
    if isinstance(v, dict):
        # Leading short keys stay on the first line, long values get their own lines.
        parts = []
        head = []
        for k, x in v.items():
            t = json.dumps(k) + ': ' + flat(x)
            if not parts and len(', '.join(head + [t])) + indent + 4 <= WIDTH and not isinstance(x, (dict,)) and not (isinstance(x, list) and x and isinstance(x[0], dict)):
                head.append(t)
            else:
                parts.append(json.dumps(k) + ': ' + fmt(x, indent + 2))
        out = '{ ' + ', '.join(head)
        if parts:
            out += (',\n' if head else '\n') + ',\n'.join(pad + p for p in parts)
            out += ' }'
        else:
            out += ' }'
        return out
    return num(v)

def write(path, value, comment=None):
    text = ''
    if comment:
        for line in comment.strip().split('\n'):
            text += '// ' + line + '\n' if line else '//\n'
    text += fmt(value) + '\n'
    json.loads('\n'.join(l for l in text.split('\n') if not l.startswith('//')))
    with open(path, 'w') as f:
        f.write(text)
