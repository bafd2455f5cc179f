#!/usr/bin/env python3
"""Load run: many calls through the real program and the simulated telephone.

Starts velmora-desk and velmora-phonesim from a build's home on a fresh home of their own (own
database, profile and data source), puts CALLS calls through them, checks that every recording
and every row is there, and prints the program's memory, open descriptors and threads before and
after.

Each call is taken by the answering machine: its caller leaves a message and hangs up (a VmsInfo
row and a CallerLog row). With --answered-every N every Nth call is instead answered and recorded
by the program (the line taken, a second of talk, the line released: a CallInfo row and a
CallerLog row). Prompts and greetings are short tones so that the letter sequences set the pace.
The programs run from copies, so the build may go on meanwhile.

    python3 bench/call_load.py [--calls 1000] [--answered-every N] [--build build] [--keep]
"""
import argparse
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


def proc_figures(pid):
    status = open(f"/proc/{pid}/status").read()
    rss = int(re.search(r"VmRSS:\s+(\d+) kB", status).group(1))
    threads = int(re.search(r"Threads:\s+(\d+)", status).group(1))
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return rss, fds, threads


class Run:
    def __init__(self, build, root):
        self.build_home = os.path.join(build, "home")
        self.root = root
        self.bin = os.path.join(root, "bin")
        os.makedirs(self.bin)
        for program in ("velmora-desk", "velmora-phonesim"):
            shutil.copy2(os.path.join(self.build_home, program), self.bin)
        self.home = os.path.join(root, "home")
        self.log_dir = os.path.join(self.home, "Log")
        self.env = dict(os.environ)
        for sub in ("home", "config/DRAV", "runtime", "odbc", "user"):
            os.makedirs(os.path.join(root, sub), exist_ok=True)
        os.chmod(os.path.join(root, "runtime"), 0o700)
        self.env.update({
            "VELMORA_HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(root, "config"),
            "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
            "HOME": os.path.join(root, "user"),
            "ODBCINI": os.path.join(root, "odbc", "odbc.ini"),
            "ODBCSYSINI": os.path.join(root, "odbc"),
            "QT_QPA_PLATFORM": "offscreen",
            "VELMORA_PHONE": os.path.join(root, "runtime", "phone.sock"),
        })
        self.db = os.path.join(self.home, "Database", "Velmora.db")

    def prepare(self, source_dir):
        for folder in ("Skin", "RingWave"):
            os.symlink(os.path.join(self.build_home, folder), os.path.join(self.home, folder))
        tone = os.path.join(self.root, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "400"], check=True)
        for folder in ("SysMent", "GreetingWave"):
            os.makedirs(os.path.join(self.home, folder))
            for name in os.listdir(os.path.join(self.build_home, folder)):
                if name.endswith(".wav"):
                    shutil.copy(tone, os.path.join(self.home, folder, name))
        subprocess.run(["bash", os.path.join(source_dir, "scripts", "install-db.sh"), self.home], check=True,
                       env=self.env, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.root, "config", "DRAV", "Velmora Desk.conf"), "w") as f:
            f.write("[Run]\nnModel=1\n[Ars]\nbUseArs=1\nnRingCount=2\n[Wave]\nnRecSec=0\n")

    def daily_log(self):
        text = ""
        if os.path.isdir(self.log_dir):
            for name in sorted(os.listdir(self.log_dir)):
                if name.startswith("VLD_"):
                    with open(os.path.join(self.log_dir, name), encoding="utf-8", errors="replace") as f:
                        text += f.read()
        return text

    def start(self):
        self.phone = subprocess.Popen(
            [os.path.join(self.bin, "velmora-phonesim"), "--socket", self.env["VELMORA_PHONE"], "--model",
             "VLMR0804", "--far-tone", "600", "--interactive"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env, text=True)
        for _ in range(100):
            if os.path.exists(self.env["VELMORA_PHONE"]):
                break
            time.sleep(0.05)
        self.desk = subprocess.Popen([os.path.join(self.bin, "velmora-desk")], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not self.wait(lambda: "Velmora Desk started" in self.daily_log(), 30):
            raise SystemExit("the program did not start")
        time.sleep(2)

    def stop(self):
        self.desk.send_signal(signal.SIGTERM)
        try:
            self.desk.wait(30)
        except subprocess.TimeoutExpired:
            self.desk.kill()
        self.phone.stdin.close()
        try:
            self.phone.wait(5)
        except subprocess.TimeoutExpired:
            self.phone.kill()

    def say(self, line):
        self.phone.stdin.write(line + "\n")
        self.phone.stdin.flush()

    @staticmethod
    def wait(done, seconds):
        end = time.time() + seconds
        while time.time() < end:
            if done():
                return True
            time.sleep(0.05)
        return False

    def count(self, text):
        return self.daily_log().count(text)

    # The line's own status lines in the daily log mark where a call stands.
    END = "초기화"          # end of call processing
    RECORDING = "녹음"      # a recording starts or ends

    # A new call waits a moment after the last one ended, as a caller would.
    def answered_call(self, number):
        time.sleep(0.4)
        ends = self.count(self.END)
        self.say(f"ring 1 on=100 off=100 cid=fsk number={number}")
        time.sleep(0.3)
        self.say("report P")      # the line taken: the program records the call
        time.sleep(1.2)
        self.say("report p")      # released
        return self.wait(lambda: self.count(self.END) > ends, 30)

    def machine_call(self, number):
        time.sleep(0.4)
        ends = self.count(self.END)
        menus = self.count("Voice_01.wav")
        self.say(f"ring 2 on=60 off=60 cid=fsk number={number}")
        if not self.wait(lambda: self.count("Voice_01.wav") > menus, 30):
            return False
        beeps = self.count("beep.wav")
        self.say("digits 1")
        if not self.wait(lambda: self.count("beep.wav") > beeps, 30):
            return False
        time.sleep(0.8)
        self.say("report y")      # the caller hangs up during the message
        return self.wait(lambda: self.count(self.END) > ends, 30)


def check(run, answered, machine):
    problems = []
    db = sqlite3.connect(run.db)
    calls = db.execute("SELECT WaveFile, WaveFileSize FROM CallInfo").fetchall()
    mails = db.execute("SELECT WaveFile, WaveFileSize FROM VmsInfo").fetchall()
    flags = dict(db.execute("SELECT CallFlag, COUNT(*) FROM CallerLog GROUP BY CallFlag").fetchall())
    db.close()
    if len(calls) != answered:
        problems.append(f"{len(calls)} call-recording rows for {answered} answered calls")
    if len(mails) != machine:
        problems.append(f"{len(mails)} voice-mail rows for {machine} messages")
    if flags.get(0, 0) != answered or flags.get(3, 0) != machine or sum(flags.values()) != answered + machine:
        problems.append(f"call history {flags} for {answered} answered and {machine} answering-machine calls")
    voice = os.path.join(run.home, "VoiceMail")
    named = set()
    for path, size in calls:
        named.add(os.path.realpath(path))
        if not os.path.isfile(path) or os.path.getsize(path) != size:
            problems.append(f"call recording {path}: row size {size}, file {os.path.getsize(path) if os.path.isfile(path) else 'missing'}")
    for name, size in mails:
        path = os.path.join(voice, name)
        named.add(os.path.realpath(path))
        if not os.path.isfile(path) or os.path.getsize(path) != size:
            problems.append(f"voice mail {name}: row size {size}, file {os.path.getsize(path) if os.path.isfile(path) else 'missing'}")
    for folder in (voice, os.path.join(run.home, "Database", "Wave")):
        for dirpath, _, files in os.walk(folder):
            for f in files:
                if f.endswith(".wav") and os.path.realpath(os.path.join(dirpath, f)) not in named:
                    problems.append(f"recording without a row: {os.path.join(dirpath, f)}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--answered-every", type=int, default=0)
    parser.add_argument("--build", default="build")
    parser.add_argument("--keep", action="store_true", help="keep the run's home")
    args = parser.parse_args()
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(args.build if os.path.isabs(args.build) else os.path.join(source_dir, args.build))

    root = tempfile.mkdtemp(prefix="velmora-load-")
    run = Run(build, root)
    run.prepare(source_dir)
    run.start()
    # A call of each kind first, so that what every call needs once is in place before.
    answered, machine, failed = 0, 1, 0
    run.machine_call("0300000000")
    if args.answered_every:
        run.answered_call("0200000000")
        answered += 1
    first = machine + answered
    time.sleep(3)   # measured at rest, as after the run
    before = proc_figures(run.desk.pid)
    started = time.time()
    for i in range(args.calls - first):
        number = f"02{i:08d}"
        if args.answered_every and i % args.answered_every == args.answered_every - 1:
            ok = run.answered_call(number)
            answered += 1
        else:
            ok = run.machine_call(number)
            machine += 1
        if not ok:
            failed += 1
            print(f"call {i + first + 1} did not end in time", file=sys.stderr)
        if (i + first + 1) % 100 == 0:
            rss, fds, threads = proc_figures(run.desk.pid)
            print(f"{i + first + 1} calls: {rss} kB, {fds} descriptors, {threads} threads, {time.time() - started:.0f} s", flush=True)
    time.sleep(3)
    after = proc_figures(run.desk.pid)
    run.stop()
    problems = check(run, answered, machine)
    per_call = (after[0] - before[0]) * 1024 / max(args.calls - first, 1)
    print(f"calls: {args.calls} ({answered} recorded by the program, {machine} by the answering machine), "
          f"{failed} not ended in time, {time.time() - started:.0f} s")
    print(f"memory (RSS): {before[0]} kB before, {after[0]} kB after ({per_call:.0f} bytes a call)")
    print(f"descriptors: {before[1]} before, {after[1]} after; threads: {before[2]} before, {after[2]} after")
    for p in problems[:20]:
        print("PROBLEM:", p)
    print("every recording and row present" if not problems else f"{len(problems)} problems")
    if args.keep:
        print("home kept in", root)
    else:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if problems or failed else 0


if __name__ == "__main__":
    sys.exit(main())
