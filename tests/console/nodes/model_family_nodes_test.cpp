// The family group node and the family node over a model tree in a scratch folder: a failed
// initialisation leaves no family behind, clusters reach only the children that show them and
// stay consistent with the tree when a child fails, and rename failures stay inside the node.
#include "console/nodes/model_family_nodes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "analysis/store/cluster_training_publication.h"
#include "analysis/store/file_system_model_tree.h"
#include "analysis/store/store_intent.h"
#include "platform/oleaut/utf8.h"
#include "platform/ui/scripted_dialogs.h"
#include "tests/platform/win32/scratch_folder.h"

namespace orvane {
namespace {

using testing::ScratchFolder;

// A group whose initialisation of a new family writes part of it and then fails.
class FailingInitGroup : public ModelFamilyGroupNode {
 public:
  using ModelFamilyGroupNode::ModelFamilyGroupNode;
  void InitNewModel(ModelFamily& family) override {
    ModelFamilyGroupNode::InitNewModel(family);
    throw std::runtime_error("The disk is full");
  }
};

TEST(ModelFamilyGroupNode, FailedInitialisationLeavesNoFamilyInTheTreeOrOnDisk) {
  ScratchFolder scratch;
  auto tree = std::make_shared<FileSystemSimpleModelTree>(scratch.wide("Custom Model"));
  tree->createModel(L"Model1");
  auto group = std::make_shared<FailingInitGroup>(ModelTypeDescriptor{L"Custom Model", L"d", L"", L"Model"}, tree);
  try {
    group->OnMenuCommand(nullptr, nullptr, ModelFamilyGroupNode::kCreateFamilyCommand, nullptr);
    FAIL() << "the failure was swallowed";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "The disk is full");
  }
  EXPECT_EQ(group->GetChildCount(), 1);
  EXPECT_EQ(tree->size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "Custom Model" / "Model2.xml"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "Custom Model" / "Model2"));
  EXPECT_EQ(FileSystemSimpleModelTree(scratch.wide("Custom Model")).size(), 1u);
}

// A group that notes, while it initialises a new family, whether the family's intent record is
// still there, that is, whether a crash at that moment would have the next start undo it.
class WatchedInitGroup : public ModelFamilyGroupNode {
 public:
  using ModelFamilyGroupNode::ModelFamilyGroupNode;
  void InitNewModel(ModelFamily& family) override {
    undoableWhileInitialising = hasIntentRecord(family.parentFolder(), family.name());
    ModelFamilyGroupNode::InitNewModel(family);
  }
  bool undoableWhileInitialising = false;
};

TEST(ModelFamilyGroupNode, ACreationStaysUndoableUntilTheNewFamilysSettingsAreWritten) {
  ScratchFolder scratch;
  auto tree = std::make_shared<FileSystemSimpleModelTree>(scratch.wide("Custom Model"));
  auto group = std::make_shared<WatchedInitGroup>(ModelTypeDescriptor{L"Custom Model", L"d", L"", L"Model"}, tree);
  group->OnMenuCommand(nullptr, nullptr, ModelFamilyGroupNode::kCreateFamilyCommand, nullptr);
  EXPECT_TRUE(group->undoableWhileInitialising);
  EXPECT_FALSE(hasIntentRecord(scratch.wide("Custom Model"), L"Model1"));
  FileSystemSimpleModelTree reopened(scratch.wide("Custom Model"));
  ASSERT_EQ(reopened.size(), 1u);
  EXPECT_TRUE(reopened.repairs().empty());
}

// A child that shows cluster models, recording what it is told; it may refuse additions.
class ClusterChild : public DelegationBase, public ClusterNodeOwner {
 public:
  explicit ClusterChild(bool refuse) : refuse_(refuse) {}
  std::wstring GetDisplayName(int) override { return L"Clusters"; }
  int GetBitmapIndex() const override { return kClosedFolderImage; }
  void addClusterNode(const ConcreteModelPtr& model) override {
    if (refuse_) throw std::runtime_error("no room for the node");
    models.push_back(model);
  }
  void removeClusterNode(const ConcreteModelPtr& model) override { std::erase(models, model); }
  std::vector<ConcreteModelPtr> models;

 private:
  bool refuse_;
};

class FamilyClusters : public ::testing::Test {
 protected:
  void SetUp() override {
    setFamilyChildFactory([this](const ModelFamilyPtr&) {
      std::vector<std::shared_ptr<DelegationBase>> children;
      children.push_back(std::make_shared<PlainFamilyChildNode>(L"Reports"));
      for (bool refuse : refusing) {
        auto child = std::make_shared<ClusterChild>(refuse);
        owners.push_back(child);
        children.push_back(child);
      }
      return children;
    });
    tree = std::make_shared<FileSystemSimpleModelTree>(scratch.wide("Custom Model"));
    tree->createModel(L"Lab");
  }
  void TearDown() override { setFamilyChildFactory({}); }

  std::shared_ptr<ModelFamilyGroupNode> makeGroup() {
    return std::make_shared<ModelFamilyGroupNode>(ModelTypeDescriptor{L"Custom Model", L"d", L"", L"Model"}, tree);
  }
  static ModelFamilyNode& familyNode(ModelFamilyGroupNode& group) {
    return static_cast<ModelFamilyNode&>(*group.children().entries()[0].node);
  }
  static SingleClusterPtr definition(std::int32_t port) {
    auto d = std::make_shared<SingleCluster>();
    d->values[L"port"] = Variant(port);
    return d;
  }

  ScratchFolder scratch;
  std::shared_ptr<FileSystemSimpleModelTree> tree;
  std::vector<bool> refusing;
  std::vector<std::shared_ptr<ClusterChild>> owners;
};

TEST_F(FamilyClusters, CreateAndDeleteReachEveryChildThatShowsClusters) {
  refusing = {false, false};
  auto group = makeGroup();
  ModelFamilyNode& node = familyNode(*group);
  const auto position = node.CreateCluster(definition(80), L"");
  EXPECT_EQ(node.family().modelCount(), 1u);
  ASSERT_EQ(owners.size(), 2u);
  for (const auto& owner : owners) EXPECT_EQ(owner->models, std::vector<ConcreteModelPtr>{*position});

  node.DeleteCluster(definition(443), L"");  // no such cluster: nothing happens
  EXPECT_EQ(node.family().modelCount(), 1u);
  EXPECT_EQ(owners[0]->models.size(), 1u);

  node.DeleteCluster(definition(80), L"");
  EXPECT_EQ(node.family().modelCount(), 0u);
  for (const auto& owner : owners) EXPECT_TRUE(owner->models.empty());
  EXPECT_EQ(FileSystemSimpleModelTree(scratch.wide("Custom Model")).find(L"Lab")->second->modelCount(), 0u);
}

TEST_F(FamilyClusters, AChildRefusingANewClusterLeavesNeitherTheClusterNorOtherNodes) {
  refusing = {false, true};
  auto group = makeGroup();
  ModelFamilyNode& node = familyNode(*group);
  EXPECT_THROW(node.CreateCluster(definition(80), L""), std::runtime_error);
  EXPECT_EQ(node.family().modelCount(), 0u);
  EXPECT_TRUE(owners[0]->models.empty());
  EXPECT_EQ(FileSystemSimpleModelTree(scratch.wide("Custom Model")).find(L"Lab")->second->modelCount(), 0u);
}

TEST_F(FamilyClusters, ATreeFailureInRenameIsShownNotThrown) {
  auto group = makeGroup();
  ModelFamilyNode& node = familyNode(*group);
  // A folder of that name that is no family: the tree cannot move the family there.
  std::filesystem::create_directories(scratch.path() / "Custom Model" / "Taken" / "keep");
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  HRESULT hr = S_OK;
  EXPECT_NO_THROW(hr = node.OnRename(L"Taken"));
  EXPECT_NE(hr, S_OK);
  EXPECT_EQ(node.family().name(), L"Lab");
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "Custom Model" / "Lab.xml"));
}

TEST_F(FamilyClusters, AFailedMoveOnDiskIsShownAsAWarningAndKeepsTheName) {
  auto group = makeGroup();
  ModelFamilyNode& node = familyNode(*group);
  std::filesystem::remove(scratch.path() / "Custom Model" / "Lab.xml");  // gone behind the tree's back
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  EXPECT_EQ(node.OnRename(L"Bench"), E_FAIL);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(dialogs.shown[0].caption, L"Rename model");
  EXPECT_EQ(dialogs.shown[0].text, L"The model 'Lab' could not be renamed to 'Bench' in the models folder.");
  EXPECT_EQ(node.family().name(), L"Lab");
}

// A training holds its model from its start to its publication: Rename model meanwhile answers at
// once, while the training still goes on, instead of keeping the window waiting for it; the
// model keeps its name and the training its folder.
TEST_F(FamilyClusters, RenameDuringATrainingAnswersWhileTheTrainingGoesOn) {
  auto group = makeGroup();
  ModelFamilyNode& node = familyNode(*group);
  const auto cluster = node.CreateCluster(definition(80), L"");
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false, answered = false, trainingEnded = false;
  // The training ends on its own after a while (sooner when the rename has answered).
  std::thread training([&] {
    ClusterTrainingPublication publication(node.family(), **cluster);
    std::unique_lock lock(mutex);
    started = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::milliseconds(2500), [&] { return answered; });
    trainingEnded = true;
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started; });
  }
  ScriptedDialogs dialogs;
  ScopedUserDialogs scope(dialogs);
  bool trainingWentOnWhileShown = false;
  dialogs.whileMessageShown = [&](const ScriptedDialogs::Shown&) {
    const std::lock_guard lock(mutex);
    trainingWentOnWhileShown = !trainingEnded;
  };
  const HRESULT hr = node.OnRename(L"Bench");
  {
    const std::lock_guard lock(mutex);
    answered = true;
  }
  changed.notify_all();
  training.join();
  EXPECT_EQ(hr, E_FAIL);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, L"Rename model");
  EXPECT_NE(dialogs.shown[0].text.find(L"while another operation uses it"), std::wstring::npos);
  EXPECT_TRUE(trainingWentOnWhileShown);
  EXPECT_EQ(node.family().name(), L"Lab");
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "Custom Model" / "Lab"));
}

}  // namespace
}  // namespace orvane
