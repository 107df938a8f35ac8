"""Fails when the committed content is not what the writers write: each writer writes into a
temporary folder, and every file must equal its committed copy. A committed file that carries
a writer's stamp but is no longer written is a fault too.

    python3 tools/content_layout/check_generated.py [--content DIR]

The test suite runs it; a hand edit to a generated file fails it, so edit the script and run it
again."""
import argparse, difflib, os, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from emit import CONTENT, stamp

WRITERS = ('prefabs.py', 'gameplay.py')

def files(root):
    out = set()
    for folder, _, names in os.walk(root):
        out.update(os.path.relpath(os.path.join(folder, n), root) for n in names if n.endswith('.json'))
    return out

def first_line(path):
    with open(path) as f:
        return f.readline().rstrip('\n')

def check(content):
    faults = []
    env = dict(os.environ, MACHINES='1')
    with tempfile.TemporaryDirectory(prefix='content-layout-') as out:
        for script in WRITERS:
            target = os.path.join(out, script)
            run = subprocess.run([sys.executable, os.path.join(HERE, script), '--content', target],
                                 env=env, capture_output=True, text=True)
            if run.returncode != 0:
                faults.append('%s failed:\n%s%s' % (script, run.stdout, run.stderr))
                continue
            written = files(target)
            for rel in sorted(written):
                mine = os.path.join(content, rel)
                if not os.path.exists(mine):
                    faults.append('%s: written by %s but not committed' % (rel, script))
                    continue
                with open(os.path.join(target, rel)) as f:
                    want = f.readlines()
                with open(mine) as f:
                    have = f.readlines()
                if want != have:
                    diff = list(difflib.unified_diff(have, want, 'committed/' + rel, script + '/' + rel, n=1))
                    faults.append('%s differs from what %s writes (edit the script and run it):\n%s' %
                                  (rel, script, ''.join(diff[:40])))
            for rel in sorted(files(content) - written):
                if first_line(os.path.join(content, rel)) == stamp(script):
                    faults.append('%s: stamped by %s, which no longer writes it' % (rel, script))
    return faults

def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--content', metavar='DIR', default=CONTENT,
                        help='the committed content folder (default: the repository\'s content/)')
    faults = check(parser.parse_args(argv).content)
    for f in faults:
        print(f)
    if not faults:
        print('generated content matches its scripts')
    return 1 if faults else 0

if __name__ == '__main__':
    sys.exit(main())
