package com.quorvan.qevxy;

import java.io.IOException;
import java.io.Reader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.Deque;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.Properties;
import java.util.function.Consumer;
import java.util.function.IntConsumer;

/**
 * What the nine desktop store wrappers share: the scripted outcomes, the console log of every call
 * and the answers, which are never given inside the call that asks for them but on the loop
 * thread's next frame, as a store's own screens would.
 *
 * <p>Outcomes come from two system properties. qev.stores holds the values of qevdesktop's --store
 * options joined with ";", each NAME:login=L,pay=P; qev.storesFile names a properties file with
 * the keys NAME.login and NAME.pay (qevrun's --stores). L is ok, cancel or fail; P is ok, fail or
 * an error code. A value may list outcomes for successive calls separated by "/" (the last one
 * then repeats). NAME is one of 360, 91, uc, wd, dk, dj, mi, yyh, xy; unscripted calls succeed.
 */
public final class StoreSandbox {
    public static final String[] NAMES = {"360", "91", "uc", "wd", "dk", "dj", "mi", "yyh", "xy"};

    private static final Map<String, StoreSandbox> stores = new HashMap<>();
    private static final Deque<Runnable> pending = new ArrayDeque<>();
    private static boolean configured;

    private final String name;
    private final List<String> logins = new ArrayList<>();
    private final List<String> pays = new ArrayList<>();
    private int loginCalls;
    private int payCalls;
    private int orders;
    private boolean loggedIn;

    private StoreSandbox(String name) {
        this.name = name;
    }

    /**
     * Reads the scripted outcomes (a misspelt one throws here, before the game runs) and has the
     * native side start each wrapper when the core first calls its store: each store's SDK hands
     * itself over at the app's start on the device, but a run on the desktop pays only for the
     * stores it uses.
     */
    public static void startAll() {
        synchronized (StoreSandbox.class) {
            configure();
        }
        startOnFirstUse();
    }

    private static native void startOnFirstUse();

    public static synchronized StoreSandbox of(String name) {
        configure();
        return sandboxOf(name);
    }

    // No lambda: the first one a JVM makes costs milliseconds of set-up.
    private static StoreSandbox sandboxOf(String name) {
        StoreSandbox store = stores.get(name);
        if (store == null) {
            store = new StoreSandbox(name);
            stores.put(name, store);
        }
        return store;
    }

    /** Checks a --store value; the message names what is wrong. */
    public static void checkOption(String value) {
        parseOption(value, new HashMap<>());
    }

    private static void configure() {
        if (configured) return;
        configured = true;
        Map<String, String> outcomes = new HashMap<>();
        String file = System.getProperty("qev.storesFile", "");
        if (!file.isEmpty()) {
            Properties properties = new Properties();
            try (Reader in = Files.newBufferedReader(Paths.get(file), StandardCharsets.UTF_8)) {
                properties.load(in);
            } catch (IOException e) {
                throw new IllegalArgumentException("store outcomes file " + file + ": " + e.getMessage());
            }
            for (String key : properties.stringPropertyNames()) {
                int dot = key.lastIndexOf('.');
                if (dot < 0) throw new IllegalArgumentException(file + ": key " + key + " is not NAME.login or NAME.pay");
                put(outcomes, key.substring(0, dot), key.substring(dot + 1), properties.getProperty(key), file);
            }
        }
        for (String option : System.getProperty("qev.stores", "").split(";")) {
            if (!option.isBlank()) parseOption(option, outcomes);
        }
        for (Map.Entry<String, String> entry : outcomes.entrySet()) {
            String[] key = entry.getKey().split("\\.");
            StoreSandbox store = sandboxOf(key[0]);
            List<String> list = key[1].equals("login") ? store.logins : store.pays;
            list.clear();
            for (String outcome : entry.getValue().split("/")) list.add(outcome.trim().toLowerCase(Locale.ROOT));
        }
    }

    private static void parseOption(String value, Map<String, String> outcomes) {
        int colon = value.indexOf(':');
        if (colon <= 0) throw new IllegalArgumentException("--store: expected NAME:login=...,pay=..., got " + value);
        String store = value.substring(0, colon).trim();
        for (String pair : value.substring(colon + 1).split(",")) {
            String[] kv = pair.split("=", 2);
            if (kv.length != 2) throw new IllegalArgumentException("--store " + value + ": expected KEY=VALUE, got " + pair);
            put(outcomes, store, kv[0].trim(), kv[1].trim(), "--store " + value);
        }
    }

    private static void put(Map<String, String> outcomes, String store, String key, String value, String where) {
        String name = store.toLowerCase(Locale.ROOT);
        if (!List.of(NAMES).contains(name)) {
            throw new IllegalArgumentException(where + ": unknown store " + store + " (one of " + String.join(", ", NAMES) + ")");
        }
        for (String outcome : value.split("/")) {
            String o = outcome.trim().toLowerCase(Locale.ROOT);
            boolean ok;
            if (key.equals("login")) {
                ok = o.equals("ok") || o.equals("cancel") || o.equals("fail");
            } else if (key.equals("pay")) {
                ok = o.equals("ok") || o.equals("fail") || o.matches("-?[0-9]+");
            } else {
                throw new IllegalArgumentException(where + ": unknown key " + key + " (login or pay)");
            }
            if (!ok) {
                throw new IllegalArgumentException(where + ": " + name + "." + key + "=" + outcome + " is not "
                        + (key.equals("login") ? "ok, cancel or fail" : "ok, fail or an error code"));
            }
        }
        outcomes.put(name + "." + key, value);
    }

    private static String next(List<String> outcomes, int call) {
        if (outcomes.isEmpty()) return "ok";
        return outcomes.get(Math.min(call, outcomes.size() - 1));
    }

    /** ok, cancel or fail for this login. */
    public synchronized String nextLogin() {
        return next(logins, loginCalls++);
    }

    /** ok, fail or an error code for this payment. */
    public synchronized String nextPay() {
        return next(pays, payCalls++);
    }

    public synchronized void setLoggedIn(boolean value) {
        loggedIn = value;
    }

    public synchronized boolean isLoggedIn() {
        return loggedIn;
    }

    public String userId() {
        return name + "_user_10001";
    }

    public String userName() {
        return "Player " + name.toUpperCase(Locale.ROOT);
    }

    public String sessionToken() {
        return "tok-" + name + "-" + Integer.toHexString((name + loginCalls).hashCode() & 0xfffffff);
    }

    /** A new order id: the store, the day and a counter. */
    public synchronized String newOrderId() {
        return name.toUpperCase(Locale.ROOT) + "-20261224-" + String.format("%06d", ++orders);
    }

    /** Logs a call the core made. */
    public void log(String call) {
        System.out.println("[store " + name + "] " + call);
    }

    /** Logs an answer and runs it on the loop thread's next frame. */
    public void answer(String what, Runnable answer) {
        synchronized (pending) {
            pending.add(() -> {
                System.out.println("[store " + name + "] answers " + what);
                answer.run();
            });
        }
    }

    /** A signed-in player as a store's login result gives it. */
    public interface Player {
        void call(String userId, String token, String userName);
    }

    /** The login result of the stores that answer with a flag and the player. */
    public interface FlagLogin {
        void call(boolean ok, String userId, String session, String userName);
    }

    /** The payment result of the stores that answer with a flag and the order. */
    public interface FlagPay {
        void call(boolean ok, String orderId);
    }

    /** Logs a setter's call with its value. */
    public void logValue(String setter, String value) {
        log(setter + "(" + value + ")");
    }

    /**
     * The next login as scripted: ok is answered "login USER" by signing in and calling signedIn;
     * any other outcome goes to refused, which answers it in the store's own words.
     */
    public void login(Player signedIn, Consumer<String> refused) {
        String outcome = nextLogin();
        if (outcome.equals("ok")) {
            String token = sessionToken();
            answer("login " + userId(), () -> {
                setLoggedIn(true);
                signedIn.call(userId(), token, userName());
            });
        } else {
            refused.accept(outcome);
        }
    }

    /** login for a store that answers a refusal "login OUTCOME" with nulls. */
    public void flagLogin(FlagLogin result) {
        login((id, token, name) -> result.call(true, id, token, name),
              outcome -> answer("login " + outcome, () -> result.call(false, null, null, null)));
    }

    /**
     * The next payment as scripted: ok is answered "pay ok ORDER" by calling paid with a new order
     * id; any other outcome goes to refused.
     */
    public void pay(Consumer<String> paid, Consumer<String> refused) {
        String outcome = nextPay();
        if (outcome.equals("ok")) {
            String order = newOrderId();
            answer("pay ok " + order, () -> paid.accept(order));
        } else {
            refused.accept(outcome);
        }
    }

    /** pay for a store that answers a refusal "pay OUTCOME" with a null order. */
    public void flagPay(FlagPay result) {
        pay(order -> result.call(true, order),
            outcome -> answer("pay " + outcome, () -> result.call(false, null)));
    }

    /** pay for a store that answers a refusal "pay error CODE"; failCode is its plain failure. */
    public void codedPay(int failCode, Consumer<String> paid, IntConsumer failed) {
        pay(paid, outcome -> {
            int code = outcome.equals("fail") ? failCode : Integer.parseInt(outcome);
            answer("pay error " + code, () -> failed.accept(code));
        });
    }

    /** Runs the answers due; the loop thread calls this once a frame. */
    public static void deliverPending() {
        List<Runnable> due;
        synchronized (pending) {
            due = new ArrayList<>(pending);
            pending.clear();
        }
        for (Runnable answer : due) answer.run();
    }

    public static int pendingCount() {
        synchronized (pending) {
            return pending.size();
        }
    }
}
