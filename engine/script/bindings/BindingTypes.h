// Included by the generated bindings only: the engine's classes under their
// plain script names, so that tolua++ registers them as "Node", "Point", ...
// and the core's game API, which uses the same names, can pass them freely.
#pragma once

#include "engine/script/ToluaSupport.h"

namespace engine {
class Ref;
class String;
class Dictionary;
class Array;
struct Point;
struct Size;
struct Rect;
struct Color3B;
struct Color4B;
class FileUtils;
class GLView;
class Application;
class Scheduler;
class Director;
class Node;
class NodeRGBA;
class Layer;
class Scene;
class Component;
class Action;
class FiniteTimeAction;
class ActionInstant;
class ActionInterval;
class ActionManager;
class CallFunc;
class CallFuncN;
class DelayTime;
class FadeIn;
class FadeOut;
class FadeTo;
class Hide;
class MoveBy;
class MoveTo;
class Place;
class RemoveSelf;
class Repeat;
class RepeatForever;
class RotateBy;
class RotateTo;
class ScaleBy;
class ScaleTo;
class Sequence;
class Show;
class TintBy;
class TintTo;
class Touch;
class TouchDispatcher;
class NotificationCenter;
class HttpRequest;
class HttpResponse;
class HttpClient;
}  // namespace engine

typedef engine::Ref Object;
// A script function argument; the binding hands native code its handler id.
typedef int LUA_FUNCTION;

using engine::Action;
using engine::ActionInstant;
using engine::ActionInterval;
using engine::ActionManager;
using engine::Application;
using engine::Array;
using engine::CallFunc;
using engine::CallFuncN;
using engine::Color3B;
using engine::Color4B;
using engine::Component;
using engine::DelayTime;
using engine::Dictionary;
using engine::Director;
using engine::FadeIn;
using engine::FadeOut;
using engine::FadeTo;
using engine::FileUtils;
using engine::FiniteTimeAction;
using engine::GLView;
using engine::Hide;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::Layer;
using engine::MoveBy;
using engine::MoveTo;
using engine::Node;
using engine::NodeRGBA;
using engine::NotificationCenter;
using engine::Place;
using engine::Point;
using engine::Rect;
using engine::RemoveSelf;
using engine::Repeat;
using engine::RepeatForever;
using engine::RotateBy;
using engine::RotateTo;
using engine::ScaleBy;
using engine::ScaleTo;
using engine::Scene;
using engine::Scheduler;
using engine::Sequence;
using engine::Show;
using engine::Size;
using engine::String;
using engine::TintBy;
using engine::TintTo;
using engine::Touch;
using engine::TouchDispatcher;
