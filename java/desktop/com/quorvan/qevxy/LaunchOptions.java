package com.quorvan.qevxy;

import java.io.File;
import java.util.ArrayList;
import java.util.List;
import org.apache.commons.cli.CommandLine;
import org.apache.commons.cli.DefaultParser;
import org.apache.commons.cli.MissingArgumentException;
import org.apache.commons.cli.Option;
import org.apache.commons.cli.Options;
import org.apache.commons.cli.ParseException;
import org.apache.commons.cli.UnrecognizedOptionException;

/**
 * qevdesktop's options, parsed by commons-cli: one table gives the parser and the help. Values are
 * checked in the order given, then what they name, before the JVM loads the core; a misuse is an
 * IllegalArgumentException with the one line to print. Kept out of DesktopLauncher so that loading
 * the core library through the launcher (as qevrun and the tests do) needs no commons-cli on the
 * class path. The table is built from plain builders, not lambdas: the first lambda of a run costs
 * the JVM tens of milliseconds of start-up.
 */
final class LaunchOptions {
    static final String[] EVENTS = {
        "pause", "resume", "lowmemory", "background", "foreground", "quit", "shakebegin", "shakeend",
        "exitmenu"
    };

    long frameLimit = -1;
    int width = 640;
    int height = 960;
    String assets;
    String game;
    boolean offline;
    boolean watch;
    boolean mute;
    boolean headless;
    boolean strict;
    float scale = 1;
    String writable;
    boolean keep;
    boolean waitForFolder;
    double frameTimeout;
    String screenshots;
    long screenshotEvery;
    /** Option and value pairs of the input scheduled by frame, in the order given; checked natively. */
    final List<String[]> scheduled = new ArrayList<>();
    boolean help;
    boolean version;

    private LaunchOptions() {}

    /** Add an option here and to apply(): the parser and the help follow from this table. */
    static Options table() {
        Options table = new Options();
        table.addOption(Option.builder("h").longOpt("help").desc("Print this help message and exit").build());
        flag(table, "version", "the version of this tool");
        valued(table, "assets", "DIR", "the release folder that stands in for the app package (it holds "
            + "rvqapzd.bat and version.txt; make one with 'qevpack build')");
        valued(table, "game", "DIR", "run a release source folder directly (luaScript/, config/, img/, "
            + "...): no release to build; in place of --assets");
        flag(table, "offline", "with --game: no update check (also when the folder names no update server)");
        flag(table, "watch", "with --game: run luaScript/main.lua again when any script below luaScript/ "
            + "changes; a script error waits on the error screen for the fix");
        valued(table, "writable", "DIR", "the app's writable folder; default: a new private temporary "
            + "folder, printed at start and removed at the end");
        flag(table, "keep", "keep the temporary writable folder and print where it is");
        flag(table, "wait", "when another instance uses the writable folder, wait for it to end instead "
            + "of failing");
        valued(table, "timeout", "S", "end the run when a script does not return within S seconds");
        valued(table, "answers", "LIST", "message-box answers in order, comma-separated: yes, ok, retry, "
            + "1 (first button), no, cancel, 2 (second)");
        valued(table, "size", "WxH", "the surface in pixels; default 640x960");
        valued(table, "scale", "F", "show the window F times the surface's size (0.25 to 4); the game "
            + "sees the same surface");
        flag(table, "strict", "end with status 1 at the first script error (for CI)");
        flag(table, "headless", "no window, also when there is a display: draw into a pbuffer");
        valued(table, "frames", "N", "stop after N frames (0 to N-1); default: run until the game ends; "
            + "input scheduled beyond them is misuse");
        valued(table, "screenshots", "DIR", "a PNG at each change of the update screen's status");
        valued(table, "screenshot-every", "N", "and one every N frames");
        valued(table, "touch", "X,Y@FRAME", "a tap at frame FRAME, in screen pixels of the surface with "
            + "the origin at the top left (y grows downwards, as the screen shows it); repeatable");
        valued(table, "event", "NAME@FRAME", "a device event at frame FRAME: " + String.join(", ", EVENTS)
            + "; repeatable");
        valued(table, "screenshot", "FILE@FRAME", "write the frame drawn at FRAME to FILE (PNG); repeatable");
        valued(table, "store", "NAME:login=L,pay=P", "the outcomes of the desktop's sandbox store NAME "
            + "(360, 91, uc, wd, dk, dj, mi, yyh, xy): login ok, cancel or fail; pay ok, fail or an "
            + "error code; '/' lists outcomes of successive calls; repeatable");
        flag(table, "mute", "play sound into no device");
        return table;
    }

    private static void flag(Options table, String name, String help) {
        table.addOption(Option.builder().longOpt(name).desc(help).build());
    }

    private static void valued(Options table, String name, String value, String help) {
        table.addOption(Option.builder().longOpt(name).hasArg().argName(value).desc(help).build());
    }

    /** The options of `args`, every value checked; throws with the misuse's line. */
    static LaunchOptions parse(String[] args) {
        Options table = table();
        CommandLine line;
        try {
            // No abbreviations: "--off" is a typo, not --offline.
            line = new DefaultParser(false).parse(table, args);
        } catch (MissingArgumentException e) {
            Option option = e.getOption();
            throw new IllegalArgumentException("--" + option.getLongOpt() + " needs a value: " + option.getArgName());
        } catch (UnrecognizedOptionException e) {
            throw new IllegalArgumentException(unrecognized(table, e.getOption()));
        } catch (ParseException e) {
            throw new IllegalArgumentException(e.getMessage());
        }
        LaunchOptions options = new LaunchOptions();
        for (Option given : line.getOptions()) {
            options.apply(given.getLongOpt(), given.getValue());
            if (options.help || options.version) return options;
        }
        if (!line.getArgList().isEmpty()) {
            throw new IllegalArgumentException("unexpected argument '" + line.getArgList().get(0)
                + "' (options begin with --)");
        }
        options.check();
        return options;
    }

    private static String unrecognized(Options table, String token) {
        int equals = token.indexOf('=');
        if (token.startsWith("--") && equals > 0) {
            Option known = table.getOption(token.substring(2, equals));
            if (known != null && !known.hasArg()) return "--" + known.getLongOpt() + " takes no value";
            return "unknown option '" + token.substring(0, equals) + "'";
        }
        return "unknown option '" + token + "'";
    }

    /** Each option in the order given, so that the first wrong value is the one reported. */
    private void apply(String name, String value) {
        switch (name) {
            case "help": help = true; break;
            case "version": version = true; break;
            case "assets": assets = value; break;
            case "game": game = value; break;
            case "offline": offline = true; break;
            case "watch": watch = true; break;
            case "writable": writable = value; break;
            case "keep": keep = true; break;
            case "wait": waitForFolder = true; break;
            case "timeout": frameTimeout = seconds(value); break;
            case "answers": answers(value); break;
            case "size": size(value); break;
            case "scale": scale = scale(value); break;
            case "strict": strict = true; break;
            case "headless": headless = true; break;
            case "frames": frameLimit = number("--frames", value); break;
            case "screenshots": screenshots = value; break;
            case "screenshot-every": screenshotEvery = number("--screenshot-every", value); break;
            case "touch": case "event": case "screenshot":
                scheduled.add(new String[] {"--" + name, value});
                break;
            case "store": store(value); break;
            case "mute": mute = true; break;
            default: throw new IllegalStateException("--" + name + " is in the table but not applied");
        }
    }

    // What the options name must be there before the JVM loads the core.
    private void check() {
        if (game != null) {
            if (assets != null) throw new IllegalArgumentException("--game and --assets exclude each other");
            if (!new File(game, "luaScript/main.lua").isFile()) {
                throw new IllegalArgumentException("--game: '" + game + "' is not a game folder (no "
                    + "luaScript/main.lua); 'qevpack check " + game + "' tells what it lacks");
            }
            assets = game;
        } else if (offline || watch) {
            throw new IllegalArgumentException((offline ? "--offline" : "--watch") + " needs --game DIR");
        }
        if (assets == null) throw new IllegalArgumentException("--assets DIR or --game DIR is required");
        File folder = new File(assets);
        if (!folder.isDirectory()) {
            throw new IllegalArgumentException("--assets: '" + assets + "' is not a folder");
        }
        if (game == null && !new File(folder, "rvqapzd.bat").isFile()) {
            throw new IllegalArgumentException("--assets: '" + assets + "' is not a release folder (no "
                + "rvqapzd.bat); make one with 'qevpack build SRC OUT --version V'");
        }
        if (keep && writable != null) {
            throw new IllegalArgumentException("--keep is for the temporary folder, not --writable");
        }
    }

    private static double seconds(String value) {
        double seconds;
        try {
            seconds = Double.parseDouble(value.trim());
        } catch (NumberFormatException e) {
            seconds = Double.NaN;
        }
        if (!(seconds > 0) || Double.isInfinite(seconds)) {
            throw new IllegalArgumentException("--timeout: expected a positive number of seconds, got '" + value + "'");
        }
        return seconds;
    }

    private static void answers(String value) {
        for (String a : value.split(",", -1)) {
            switch (a.trim()) {
                case "yes": case "ok": case "retry": case "1": case "no": case "cancel": case "2":
                    break;
                default:
                    throw new IllegalArgumentException("--answers: '" + a + "' is not an answer (yes, ok, "
                        + "retry, 1, no, cancel, 2)");
            }
        }
        System.setProperty("qev.answers", value);
    }

    private void size(String value) {
        String[] parts = value.split("x", -1);
        if (parts.length != 2) throw new IllegalArgumentException("--size: expected WxH, got '" + value + "'");
        long w = number("--size", parts[0]);
        long h = number("--size", parts[1]);
        if (w < 1 || h < 1 || w > 8192 || h > 8192) {
            throw new IllegalArgumentException("--size: " + value + " is outside 1x1 to 8192x8192");
        }
        width = (int) w;
        height = (int) h;
    }

    private static float scale(String value) {
        float scale;
        try {
            scale = Float.parseFloat(value.trim());
        } catch (NumberFormatException e) {
            scale = Float.NaN;
        }
        if (!(scale >= 0.25f && scale <= 4)) {
            throw new IllegalArgumentException("--scale: expected a number from 0.25 to 4, got '" + value + "'");
        }
        return scale;
    }

    private static void store(String value) {
        StoreSandbox.checkOption(value);
        String before = System.getProperty("qev.stores", "");
        System.setProperty("qev.stores", before.isEmpty() ? value : before + ";" + value);
    }

    private static long number(String option, String value) {
        try {
            long n = Long.parseLong(value.trim());
            if (n >= 0) return n;
        } catch (NumberFormatException e) {
            // reported below
        }
        throw new IllegalArgumentException(option + ": expected a whole number of 0 or more, got '" + value + "'");
    }

    /** In the shape of the other tools' help: usage, the options in two columns, the statuses. */
    static String usage() {
        StringBuilder text = new StringBuilder(
            "qevdesktop: runs the app on the desktop: through the update screen into the game\n"
            + "Usage: qevdesktop (--assets DIR | --game DIR) [OPTIONS]\n\nOptions:\n");
        for (Option o : table().getOptions()) {
            String name = (o.getOpt() != null ? "-" + o.getOpt() + "," : "") + "--" + o.getLongOpt()
                + (o.hasArg() ? " " + o.getArgName() : "")
                + (o.hasArg() && o.getDescription().endsWith("repeatable") ? " ..." : "");
            text.append("  ").append(name);
            int column = 2 + name.length();
            if (column >= 30) {
                text.append('\n');
                column = 0;
            }
            for (; column < 30; column++) text.append(' ');
            text.append(o.getDescription()).append('\n');
        }
        text.append("\nOptions take their value as --opt VALUE or --opt=VALUE.\n"
            + "Exit status: 0 done, 1 failed, 2 misuse.\n"
            + "  0: the game started (or asked to exit)\n"
            + "  1: the game did not start (the reason is the last line on stderr), a script ran\n"
            + "     past --timeout or another instance uses the writable folder\n"
            + "  2: a wrong option or value, found before the app starts (input scheduled beyond\n"
            + "     --frames or off the surface, a screenshot that cannot be written, included)\n"
            + "  130 SIGINT, 143 SIGTERM\n");
        return text.toString();
    }
}
